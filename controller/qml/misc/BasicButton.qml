import QtQuick 2.3

// A pill button with a label and an optional icon. A click calls
// parentItem.onClicked() (the button's own onClicked() without a parentItem).
Rectangle {
    id: button

    property var parentItem: null
    property string label: ""
    property string icon: ""
    property bool iconLeft: false
    property bool isCircle: false
    property bool disabled: false
    property bool nobackground: false
    property color textColor: "white"
    property color buttonColor: "#1C1F27"
    property bool containsMouse: mouseArea.containsMouse
    property int fontSize: props.FT_14

    height: props.u35
    width: isCircle ? height : labelText.implicitWidth + props.u35 + (icon !== "" ? props.u25 : 0)
    radius: width / 2
    color: nobackground ? "transparent" : (disabled ? "#D0D0D0" : buttonColor)

    Text {
        id: labelText
        objectName: button.objectName !== "" ? button.objectName + "Label" : ""
        visible: !button.isCircle
        x: (button.iconLeft && button.icon !== "") ? props.u40 : props.u15
        anchors.verticalCenter: parent.verticalCenter
        text: button.label
        color: button.textColor
        font.family: robotoBold.name
        font.bold: true
        font.letterSpacing: 1
        font.pixelSize: button.fontSize
    }

    Image {
        visible: button.icon !== ""
        source: button.icon
        anchors.verticalCenter: parent.verticalCenter
        x: button.isCircle ? (button.width - width) / 2
                           : (button.iconLeft ? props.u15 : labelText.x + labelText.implicitWidth + props.u10)
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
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
