import QtQuick 2.3

// A file or address the desktop did not open: its full path, to be selected
// and copied, so that the user can open it himself. OK closes.
AlertBase {
    id: alert

    property string path: ""

    titleText: qsTr("NOT OPENED")

    Text {
        objectName: "notOpenedMessage"
        x: alert.dialogLeft + props.u30
        y: alert.dialogTop + props.u140 + props.u70
        width: alert.dialogWidth - props.u60
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("No program on this computer opened it. Select the path, copy it and open it yourself:")
        color: "#4F535B"
        wrapMode: Text.WordWrap
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_14
    }

    TextEdit {
        id: pathText
        objectName: "notOpenedPath"
        // Hidden with its page or dialog, the field gives up the focus: its
        // cursor would blink on unseen and keep the window drawing.
        onVisibleChanged: if (!visible) focus = false
        x: alert.dialogLeft + props.u30
        y: alert.dialogTop + props.u140 + props.u135
        width: alert.dialogWidth - props.u60
        height: props.u70
        horizontalAlignment: TextEdit.AlignHCenter
        text: alert.path
        readOnly: true
        selectByMouse: true
        selectByKeyboard: true
        persistentSelection: true
        // Paths have no blanks to break at.
        wrapMode: TextEdit.WrapAnywhere
        color: "#1C1F27"
        selectionColor: "#60A4D8"
        font.family: robotoMedium.name
        font.pixelSize: props.FT_14
        clip: true
    }

    // Shown with the path selected, ready to be copied.
    function show(newPath) {
        path = newPath
        visible = true
        pathText.forceActiveFocus()
        pathText.selectAll()
    }

    AlertButton {
        objectName: "alertNotOpenedOK"
        x: alert.dialogLeft
        y: alert.dialogTop + props.u355
        width: alert.dialogWidth
        label: qsTr("OK")
        color: "#7CBF6F"
        onClicked: alert.visible = false
    }
}
