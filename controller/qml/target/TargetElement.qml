import QtQuick 2.3
import QtQuick.Dialogs 1.2
import "../misc"

// One available target on the selection page: icon, maker, model, reference
// file and size. Unselected, a click selects it; selected, the left half of
// its panel removes an instance and the right half adds one. The reference
// button chooses another reference file.
Item {
    id: element

    property var superItem: null
    property string name: ""
    property string model: ""
    property string icon: ""
    property string manufacturer: ""
    property string reference: ""
    property string referenceFolder: ""
    // The chart keeps its template's own reference file; else the user chose another.
    property bool defaultReference: true
    property string patches: ""
    property string columns: ""
    property string rows: ""
    property bool isSelected: false

    readonly property real usableWidth: width - 2 * props.u30
    readonly property bool hovered: rowMouse.containsMouse || referenceButton.containsMouse || panelMouse.containsMouse
    // Where the pointer is over the selected panel: "remove", "add" or "".
    readonly property string panelHalf: !panelMouse.containsMouse ? ""
                                        : (panelMouse.mouseX < panel.width / 2 ? "remove" : "add")

    // The reference folder comes as "file:///" + an absolute path (four
    // slashes); the dialog takes a file URL of that folder.
    function folderUrl(folder) {
        var path = String(folder).replace(/^file:\/*/, "/")
        if (path === "/" || path === "")
            return ""
        return "file://" + encodeURI(path).replace(/#/g, "%23").replace(/\?/g, "%3F")
    }

    function update() {
        if (superItem)
            superItem.update()
    }

    height: props.u270

    MouseArea {
        id: rowMouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: element.isSelected ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: {
            if (!element.isSelected && element.superItem)
                element.superItem.beingSelected(element)
        }
    }

    TargetIcon {
        id: targetIcon
        x: props.u30 - m
        y: props.u10
        ticon: element.icon
    }

    Column {
        id: infoColumn
        x: props.u30 + element.usableWidth / 4
        y: props.u40
        width: element.usableWidth / 3 - props.u20
        spacing: props.u5
        LabelDesc { text: qsTr("MANUFACTURER") }
        LabelContent { text: element.manufacturer; width: parent.width }
        Item { width: 1; height: props.u10 }
        LabelDesc { text: qsTr("MODEL") }
        LabelContent { text: element.model; width: parent.width }
        Item { width: 1; height: props.u10 }
        LabelDesc { objectName: "referenceLabel"; text: element.defaultReference ? qsTr("DEFAULT REFERENCE") : qsTr("CHOSEN REFERENCE") }
        LabelContent { objectName: "referenceName"; text: element.reference; width: parent.width }
    }

    Column {
        x: infoColumn.x + element.usableWidth / 3
        y: props.u40
        spacing: props.u5
        LabelDesc { text: qsTr("PATCHES") }
        LabelContent { text: element.patches }
        Item { width: 1; height: props.u10 }
        LabelDesc { text: qsTr("COLUMNS") }
        LabelContent { text: element.columns }
        Item { width: 1; height: props.u10 }
        LabelDesc { text: qsTr("ROWS") }
        LabelContent { text: element.rows }
    }

    // The selection panel at the right of the row: dark while hovered when
    // unselected, green (red over the removing half) when selected.
    Rectangle {
        id: panel
        objectName: "selectionPanel"
        anchors { right: parent.right; rightMargin: props.u30; top: parent.top; topMargin: props.u20 }
        width: element.usableWidth / 4
        height: props.u210
        radius: 8
        visible: element.isSelected || element.hovered
        color: !element.isSelected ? "#111111" : (element.panelHalf === "remove" ? "#9A615B" : "#7C9766")
        opacity: element.isSelected ? 0.95 : 0.9

        // Readable on the panel: at least 4.5:1.
        readonly property color textColor: !element.isSelected ? "white"
                                           : (element.panelHalf === "remove" ? "white" : "#182410")

        MouseArea {
            id: panelMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (!element.superItem)
                    return
                if (!element.isSelected)
                    element.superItem.beingSelected(element)
                else if (mouse.x < width / 2)
                    element.superItem.beingUnselected(element)
                else
                    element.superItem.beingSelected(element)
            }
        }

        Column {
            anchors { top: parent.top; topMargin: element.isSelected ? props.u25 : props.u55
                      horizontalCenter: parent.horizontalCenter }
            width: parent.width - props.u30
            spacing: props.u10
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: element.isSelected
                source: element.panelHalf === "remove" ? "qrc:/assets/icon-deselect.png"
                        : (element.panelHalf === "add" ? "qrc:/assets/icon-select-more.png" : "qrc:/assets/icon-selected.png")
            }
            Text {
                objectName: "selectionPanelText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: !element.isSelected ? qsTr("SELECT")
                      : (element.panelHalf === "remove" ? qsTr("CLICK TO DESELECT / REMOVE INSTANCES")
                         : (element.panelHalf === "add" ? qsTr("CLICK TO ADD MORE INSTANCES") : qsTr("ALREADY SELECTED")))
                color: panel.textColor
                font.family: robotoBold.name
                font.bold: true
                font.letterSpacing: 1
                font.pixelSize: element.isSelected ? props.FT_14 : props.FT_24
            }
        }

        Rectangle {
            id: referenceButton
            objectName: "referenceButton"
            readonly property bool containsMouse: referenceMouse.containsMouse
            anchors { bottom: parent.bottom; bottomMargin: props.u20; horizontalCenter: parent.horizontalCenter }
            width: Math.min(referenceLabel.implicitWidth + props.u60, parent.width - props.u20)
            height: props.u35
            radius: height / 2
            color: !element.isSelected ? "#3B404C" : (element.panelHalf === "remove" ? "#664444" : "#446644")
            Text {
                id: referenceLabel
                anchors { left: parent.left; leftMargin: props.u15; right: searchIcon.left; rightMargin: props.u5
                          verticalCenter: parent.verticalCenter }
                text: element.reference
                elide: Text.ElideMiddle
                color: "white"
                font.family: robotoBold.name
                font.bold: true
                font.pixelSize: props.FT_14
            }
            Image {
                id: searchIcon
                anchors { right: parent.right; rightMargin: props.u15; verticalCenter: parent.verticalCenter }
                source: "qrc:/assets/icon-search.png"
            }
            MouseArea {
                id: referenceMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                // The dialog shown by widgets takes its folder only once it is open.
                onClicked: {
                    referenceDialog.open()
                    referenceDialog.folder = element.folderUrl(element.referenceFolder)
                }
            }
        }
    }

    Rectangle {
        x: props.u30
        y: props.u250
        width: element.usableWidth
        height: 1
        color: "white"
    }

    FileDialog {
        id: referenceDialog
        title: qsTr("Please choose a reference file")
        nameFilters: [qsTr("All files (*)")]
        selectMultiple: false
        onAccepted: {
            OstrelQt.changeTargetReferenceFile(element.name, String(referenceDialog.fileUrl))
            element.update()
        }
    }
}
