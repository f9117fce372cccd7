import QtQuick 2.3

// The outcome of a profile run with a success or failure mark.
AlertBase {
    id: alert

    property var superItem: null
    property bool showSuccess: true
    // The mark needs the room of a message of two lines at most: a success
    // says little, a warning or a failure says what went wrong.
    property bool showMark: showSuccess

    Image {
        objectName: "alertMark"
        visible: alert.showMark
        x: alert.dialogLeft + (alert.dialogWidth - width) / 2
        // Between the message and the button row, clear of a two-line message.
        y: alert.dialogTop + props.u355 - height - props.u10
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
