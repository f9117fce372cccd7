import QtQuick 2.3

// Warns that a second target makes the job a multi-target job.
AlertBase {
    id: alert

    property var superItem: null

    titleText: qsTr("ATTENTION")
    messageText: qsTr("If you select more than one Target your current Job will be a Multitargeting Job")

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
            objectName: "multiTargetContinue"
            width: alert.dialogWidth / 2
            label: qsTr("CONTINUE")
            icon: "qrc:/assets/next_arrow.png"
            color: "#7CBF6F"
            onClicked: {
                if (alert.superItem)
                    alert.superItem.continueClicked()
            }
        }
    }
}
