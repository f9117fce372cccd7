import QtQuick 2.3

// Asks before a job is deleted; the user's superItem.deleteJob() deletes it.
AlertBase {
    id: alert

    property var superItem: null

    titleText: qsTr("DELETE JOB")
    messageText: qsTr("If you delete this Job all settings and information will be lost. Are you sure ?")

    Row {
        x: alert.dialogLeft
        y: alert.dialogTop + props.u355
        AlertButton {
            width: alert.dialogWidth / 2
            label: qsTr("CANCEL")
            icon: "qrc:/assets/icon-close.png"
            onClicked: alert.visible = false
        }
        AlertButton {
            objectName: "alertDeleteJobConfirm"
            width: alert.dialogWidth / 2
            label: qsTr("DELETE")
            icon: "qrc:/assets/icon-delete.png"
            color: "#E83613"
            onClicked: {
                if (alert.superItem)
                    alert.superItem.deleteJob()
                alert.visible = false
            }
        }
    }
}
