import QtQuick 2.3

// A button as wide as its parent. A label that does not fit beside the icon
// gets a smaller font, starts at the left edge and puts the icon under it.
Rectangle {
    id: button

    property var parentItem: null
    property string label: ""
    property string icon: ""
    property bool iconLeft: false
    property bool disabled: false
    property bool nobackground: false
    property color textColor: "white"
    property color buttonColor: "#1C1F27"
    property bool containsMouse: mouseArea.containsMouse
    property int fontSize: props.FT_14
    property int elideModus: Text.ElideRight
    property int wrapModus: Text.NoWrap
    property real contentWidth: wraps ? labelText.width
                                      : (fits ? iconImage.x + iconImage.width : labelText.paintedWidth)

    readonly property real iconSpace: (icon !== "" ? props.u25 : 0) + props.u10
    readonly property bool wraps: wrapModus !== Text.NoWrap
    readonly property bool fits: measure.implicitWidth + props.u30 + iconSpace <= width

    width: parent ? parent.width : 0
    height: props.u35
    radius: height / 2
    color: nobackground ? "transparent" : (disabled ? "#D0D0D0" : buttonColor)

    // The label's width at the full font size.
    Text {
        id: measure
        visible: false
        text: button.label
        font.family: robotoBold.name
        font.bold: true
        font.letterSpacing: 1
        font.pixelSize: button.fontSize
    }

    Text {
        id: labelText
        text: button.label
        color: button.textColor
        font.family: robotoBold.name
        font.bold: true
        font.letterSpacing: 1
        font.pixelSize: (button.fits || button.wraps) ? button.fontSize : button.fontSize - 2
        wrapMode: button.wrapModus
        elide: button.wraps ? Text.ElideNone : button.elideModus
        horizontalAlignment: button.wraps ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        x: button.wraps ? props.u15 : (button.fits ? (button.iconLeft && button.icon !== "" ? props.u40 : props.u15) : 0)
        width: button.wraps ? button.width - props.u30
                            : Math.min(implicitWidth, button.width - (button.fits ? props.u30 + button.iconSpace : 0))
        y: button.wraps ? (button.height - height) / 2
                        : (button.fits || button.icon === "" ? (button.height - height) / 2 : 0)
    }

    Image {
        id: iconImage
        visible: button.icon !== "" && !button.wraps
        source: button.icon
        x: button.fits ? (button.iconLeft ? props.u15 : labelText.x + labelText.width + props.u10) : 0
        y: button.fits ? (button.height - height) / 2 : labelText.y + labelText.height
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
