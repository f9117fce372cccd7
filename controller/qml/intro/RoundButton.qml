import QtQuick 2.3

// A round grey arrow button with its label below; emits clicked().
Item {
    id: button

    property string icon: "qrc:/assets/next.png"
    property string label: ""

    signal clicked()

    width: Math.max(circle.width, caption.implicitWidth)
    height: circle.height + props.u5 + caption.height

    Rectangle {
        id: circle
        anchors.horizontalCenter: parent.horizontalCenter
        width: props.u35
        height: props.u35
        radius: width / 2
        color: mouse.pressed ? "black" : (mouse.containsMouse ? "#1C1F27" : "#A8A8A8")
        Image {
            anchors.centerIn: parent
            source: button.icon
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }
    Text {
        id: caption
        objectName: "roundButtonCaption"
        anchors { top: circle.bottom; topMargin: props.u5; horizontalCenter: parent.horizontalCenter }
        text: button.label
        color: "#5F5F5F"
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_12
    }
}
