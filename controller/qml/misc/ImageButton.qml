import QtQuick 2.3

// An image button with hover, active and inactive images; clicked() only while active.
Item {
    id: button

    property string hoverIcon: ""
    property string activeIcon: ""
    property string inactiveIcon: ""
    property bool active: true

    signal clicked()

    width: props.u40
    height: props.u40

    Image {
        anchors.centerIn: parent
        source: !button.active ? button.inactiveIcon : (mouse.containsMouse ? button.hoverIcon : button.activeIcon)
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (button.active) button.clicked()
    }
}
