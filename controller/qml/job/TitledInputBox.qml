import QtQuick 2.3
import "../misc"

// A titled text field; every change and Enter report the text to
// superItem.textEdited(name, text).
Item {
    id: box

    property var superItem: null
    property string name: ""
    property string title: ""
    property alias text: input.text

    width: props.u300
    height: props.u100

    LabelDesc {
        id: titleLabel
        width: parent.width
        text: box.title
    }

    Rectangle {
        anchors { top: titleLabel.bottom; topMargin: props.u10; left: parent.left; right: parent.right
                  bottom: parent.bottom }
        radius: 12
        color: "white"
        TextInput {
            id: input
            // Hidden with its page or dialog, the field gives up the focus: its
            // cursor would blink on unseen and keep the window drawing.
            onVisibleChanged: if (!visible) focus = false
            anchors { fill: parent; leftMargin: props.u15; rightMargin: props.u15 }
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            selectByMouse: true
            color: "#1C1F27"
            font.family: robotoMedium.name
            font.weight: Font.Medium
            font.pixelSize: props.FT_16
            onTextChanged: if (activeFocus && box.superItem) box.superItem.textEdited(box.name, text)
            onAccepted: if (box.superItem) box.superItem.textEdited(box.name, text)
        }
    }
}
