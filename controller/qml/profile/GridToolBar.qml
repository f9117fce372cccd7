import QtQuick 2.3

// The tool column left of the shot: zoom, rotation, mask and picker in grid
// mode ("GRID"), only the zoom in quality mode ("QA").
Rectangle {
    id: toolBar

    property var clientTarget: null
    readonly property real rowHeight: height / 7
    readonly property bool gridMode: state !== "QA"

    color: "#23242B"
    state: "GRID"
    states: [
        State { name: "GRID" },
        State { name: "QA" }
    ]

    Column {
        width: parent.width
        ToolColumnButton {
            objectName: "zoomInButton"
            height: toolBar.rowHeight
            icon: "qrc:/assets/icon-zoom-plus.png"
            onClicked: toolBar.clientTarget.zoomIn()
        }
        ToolColumnButton {
            objectName: "zoomOutButton"
            height: toolBar.rowHeight
            icon: "qrc:/assets/icon-zoom-minus.png"
            onClicked: toolBar.clientTarget.zoomOut()
        }
        ToolColumnButton {
            objectName: "rotateCCWButton"
            visible: toolBar.gridMode
            height: toolBar.rowHeight
            icon: "qrc:/assets/icon-rotate-left.png"
            onClicked: toolBar.clientTarget.rotateCCW()
        }
        ToolColumnButton {
            objectName: "rotateCWButton"
            visible: toolBar.gridMode
            height: toolBar.rowHeight
            icon: "qrc:/assets/icon-rotate-right.png"
            onClicked: toolBar.clientTarget.rotateCW()
        }
        ToolColumnButton {
            objectName: "maskButton"
            visible: toolBar.gridMode
            height: toolBar.rowHeight
            icon: toolBar.clientTarget && toolBar.clientTarget.isMaskExtended ? "qrc:/assets/icon-mask-9grid.png"
                                                                              : "qrc:/assets/icon-mask-4grid.png"
            onClicked: toolBar.clientTarget.toggleMaskExtended()
        }
        ToolColumnButton {
            objectName: "pickerButton"
            visible: toolBar.gridMode
            height: toolBar.rowHeight
            icon: "qrc:/assets/icon-colorpicker.png"
            onClicked: toolBar.clientTarget.togglePicker()
        }
    }
}
