import QtQuick 2.3

// One row of the tool column: a centred icon over a dark line.
Rectangle {
    id: button

    property string icon: ""

    signal clicked()

    width: parent ? parent.width : 0
    height: props.u75
    color: mouseArea.pressed ? "#1C1F27" : (mouseArea.containsMouse ? "#2E3039" : "transparent")

    Image {
        anchors.centerIn: parent
        source: button.icon
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: "#1C1F27"
    }
    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
