import QtQuick 2.3

// Two-part pill of the sort and output toggles; the active part is darker.
// Emits picked(true) for the left part and picked(false) for the right one.
Item {
    id: pill

    property string leftText: ""
    property string rightText: ""
    property bool leftActive: true

    signal picked(bool left)

    width: props.u150
    height: props.u30

    Row {
        anchors.fill: parent
        Repeater {
            model: 2
            Rectangle {
                readonly property bool isLeft: index === 0
                readonly property bool active: isLeft === pill.leftActive
                width: pill.width / 2
                height: pill.height
                color: active ? "#c9d1db" : "#e3e7ec"
                // Round outer ends only.
                Rectangle {
                    width: parent.height
                    height: parent.height
                    radius: height / 2
                    color: parent.color
                    x: parent.isLeft ? -height / 2 : parent.width - height / 2
                }
                Text {
                    objectName: "pillLabel"
                    anchors.centerIn: parent
                    text: parent.isLeft ? pill.leftText : pill.rightText
                    color: parent.active ? "#36414E" : "#56616C"
                    font.family: robotoBold.name
                    font.bold: true
                    font.letterSpacing: 1
                    font.pixelSize: props.FT_13
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: pill.picked(parent.isLeft)
                }
            }
        }
    }
}
