import QtQuick 2.3

// A message with one OK button.
AlertBase {
    id: alert

    titleText: qsTr("MESSAGE")

    AlertButton {
        objectName: "alertGenericOK"
        x: alert.dialogLeft
        y: alert.dialogTop + props.u355
        width: alert.dialogWidth
        label: qsTr("OK")
        color: "#7CBF6F"
        onClicked: alert.visible = false
    }
}
