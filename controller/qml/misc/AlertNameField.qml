import QtQuick 2.3

// The name field of the dialogs that ask for a name, underlined in grey.
Item {
    id: field

    property alias nameText: input.text

    height: props.u35

    function selectAll() {
        input.forceActiveFocus()
        input.selectAll()
    }

    TextInput {
        id: input
        objectName: "nameInput"
        // Hidden with its page or dialog, the field gives up the focus: its
        // cursor would blink on unseen and keep the window drawing.
        onVisibleChanged: if (!visible) focus = false
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        text: qsTr("Enter")
        color: "#4F535B"
        selectByMouse: true
        // Every character typed is kept: the controller refuses a name that
        // cannot be a file name and says why.
        clip: true
        autoScroll: true
        horizontalAlignment: TextInput.AlignHCenter
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_18
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: "#A8A8A8"
    }
}
