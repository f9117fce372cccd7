import QtQuick 2.3

// The outcome of a profile run with a success or failure mark.
AlertBase {
    id: alert

    property var superItem: null
    property bool showSuccess: true
    // The mark needs the room of a message of two lines at most: a success
    // says little, a warning or a failure says what went wrong. Over a longer
    // message (a success naming the written file) it sits on the picture.
    property bool showMark: showSuccess

    // The message as the dialog sets it at its full size, to count its lines.
    Text {
        id: twoLines
        visible: false
        width: alert.dialogWidth - 2 * props.u50
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        font.family: robotoBold.name
        font.bold: true
        font.letterSpacing: 2
        font.pixelSize: props.FT_18
        text: alert.messageText
    }

    Image {
        objectName: "alertMark"
        visible: alert.showMark
        x: alert.dialogLeft + (alert.dialogWidth - width) / 2
        // Between the message and the button row, clear of a two-line message;
        // else at the foot of the picture above the title.
        y: twoLines.lineCount <= 2 ? alert.dialogTop + props.u355 - height - props.u10
                                   : alert.dialogTop + alert.sectionTop - height - props.u10
        source: alert.showSuccess ? "qrc:/assets/icon-selected2x.png" : "qrc:/assets/icon-deselect2x.png"
    }

    AlertButton {
        objectName: "alertCompletedOK"
        x: alert.dialogLeft
        y: alert.dialogTop + props.u355
        width: alert.dialogWidth
        label: qsTr("OK")
        color: "#7CBF6F"
        onClicked: {
            if (alert.superItem && typeof alert.superItem.onClicked === "function")
                alert.superItem.onClicked()
        }
    }
}
