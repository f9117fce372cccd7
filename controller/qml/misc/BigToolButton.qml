import QtQuick 2.3

// A square tool button with a centred icon; a click calls parentItem.onClicked().
Rectangle {
    id: button

    property var parentItem: null
    property string icon: ""
    property bool disabled: false
    property bool selected: true
    property bool rounded: false

    width: props.u75
    height: props.u75
    radius: rounded ? props.u10 : 0
    color: (selected && !disabled) ? "#C0C0C0" : "#E0E0E0"
    opacity: disabled ? 0.5 : 1.0

    Image {
        anchors.centerIn: parent
        source: button.icon
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: button.disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: {
            if (button.disabled)
                return
            var target = button.parentItem ? button.parentItem : button
            if (typeof target.onClicked === "function")
                target.onClicked()
        }
    }
}
