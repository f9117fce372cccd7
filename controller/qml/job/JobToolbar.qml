import QtQuick 2.3

// The hover bar of a job tile: move (manual sorting only), edit, duplicate
// and delete. The tile (tileItem) hears moveModeOn(), editClicked(),
// duplicateClicked() and deleteClicked().
Rectangle {
    id: bar

    property var tileItem: null
    property bool sortingAuto: OstrelQt.isSortingJobsAuto()

    width: props.u215
    height: props.u65
    radius: props.u5
    color: Qt.rgba(0, 0x11 / 255, 0x11 / 255, 0.9)

    Connections {
        target: OstrelQt
        function onSortingJobsChanged() { bar.sortingAuto = OstrelQt.isSortingJobsAuto() }
    }

    Row {
        anchors.centerIn: parent
        spacing: props.u10
        Repeater {
            model: [
                { name: "move", icon: "qrc:/assets/icon-move" },
                { name: "edit", icon: "qrc:/assets/icon-edit" },
                { name: "duplicate", icon: "qrc:/assets/icon-duplicate" },
                { name: "delete", icon: "qrc:/assets/icon-trash" }
            ]
            Item {
                objectName: "tile_" + modelData.name
                visible: modelData.name !== "move" || !bar.sortingAuto
                width: props.u40
                height: props.u40
                Image {
                    anchors.centerIn: parent
                    source: modelData.icon + (buttonMouse.containsMouse ? "-hover.png" : ".png")
                }
                MouseArea {
                    id: buttonMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onPressed: {
                        if (modelData.name === "move") {
                            // The press goes on to the tile's cell, which drags the tile.
                            if (bar.tileItem)
                                bar.tileItem.moveModeOn()
                            mouse.accepted = false
                        }
                    }
                    onClicked: {
                        if (!bar.tileItem)
                            return
                        if (modelData.name === "edit")
                            bar.tileItem.editClicked()
                        else if (modelData.name === "duplicate")
                            bar.tileItem.duplicateClicked()
                        else if (modelData.name === "delete")
                            bar.tileItem.deleteClicked()
                    }
                }
            }
        }
    }
}
