import QtQuick 2.3

// A question with two answers; the user's superItem hears onCancel() and onOK().
AlertBase {
    id: alert

    property var superItem: null
    property string cancelText: qsTr("CANCEL")
    property string okText: qsTr("OK")

    titleText: qsTr("TITLE")
    messageText: qsTr("MESSAGE")

    Row {
        x: alert.dialogLeft
        y: alert.dialogTop + props.u355
        AlertButton {
            objectName: "alertCancel"
            width: alert.dialogWidth / 2
            label: alert.cancelText
            onClicked: {
                alert.visible = false
                console.log("OK cancelled")
                if (alert.superItem)
                    alert.superItem.onCancel()
            }
        }
        AlertButton {
            objectName: "alertOK"
            width: alert.dialogWidth / 2
            label: alert.okText
            color: "#7CBF6F"
            onClicked: {
                alert.visible = false
                if (alert.superItem)
                    alert.superItem.onOK()
            }
        }
    }
}
