import QtQuick 2.3
import "qrc:/qml/script.js" as Script

// Asks for the name under which the current job is saved and for its output
// (DCP or C1). With saveOnly: CANCEL and SAVE; SAVE calls the user's
// onOK() (simplestSave), saveAndStartClicked() (startProfiling) or
// saveAndNewClicked(). Without: CANCEL, START PROFILING and ADD NEW JOB.
AlertBase {
    id: alert

    property var superItem: null
    property alias nameText: nameField.nameText
    property bool saveOnly: true
    property bool simplestSave: false
    property bool startProfiling: false

    // CANCEL: nothing is saved.
    signal cancelled()

    titleText: qsTr("TYPE JOBNAME TO SAVE")

    function show() {
        Script.setMainTitle("  " + qsTr("Save Job"), true)
        visible = true
    }

    function hide(resetTitle) {
        visible = false
        if (resetTitle)
            Script.resetMainTitle()
    }

    function selectName() {
        nameField.selectAll()
    }

    AlertNameField {
        id: nameField
        x: alert.dialogLeft + props.u30
        y: alert.dialogTop + props.u250
        width: alert.dialogWidth - props.u60
    }

    DcpC1Toggle {
        x: alert.dialogLeft + (alert.dialogWidth - width) / 2
        y: alert.dialogTop + props.u300
    }

    Row {
        visible: alert.saveOnly
        x: alert.dialogLeft
        y: alert.dialogTop + props.u355
        AlertButton {
            objectName: "alertSaveJobCancel"
            width: alert.dialogWidth / 2
            label: qsTr("CANCEL")
            icon: "qrc:/assets/icon-close.png"
            onClicked: {
                alert.hide(true)
                alert.cancelled()
            }
        }
        AlertButton {
            objectName: "alertSaveJobSave"
            width: alert.dialogWidth / 2
            label: qsTr("SAVE")
            icon: "qrc:/assets/icon-save-white.png"
            color: "#7CBF6F"
            onClicked: {
                alert.hide(false)
                if (!alert.superItem)
                    return
                if (alert.simplestSave)
                    alert.superItem.onOK()
                else if (alert.startProfiling)
                    alert.superItem.saveAndStartClicked()
                else
                    alert.superItem.saveAndNewClicked()
            }
        }
    }

    Row {
        visible: !alert.saveOnly
        x: alert.dialogLeft
        y: alert.dialogTop + props.u355
        AlertButton {
            objectName: "alertSaveJobCancelChoice"
            width: alert.dialogWidth / 3
            label: qsTr("CANCEL")
            wrap: true
            onClicked: {
                alert.hide(true)
                alert.cancelled()
            }
        }
        AlertButton {
            objectName: "alertSaveJobStart"
            width: alert.dialogWidth / 3
            label: qsTr("START PROFILING")
            wrap: true
            color: "#7CBF6F"
            onClicked: {
                alert.hide(false)
                if (alert.superItem)
                    alert.superItem.saveAndStartClicked()
            }
        }
        AlertButton {
            objectName: "alertSaveJobAddNew"
            width: alert.dialogWidth / 3
            label: qsTr("ADD NEW JOB")
            wrap: true
            color: "#5C9F4F"
            onClicked: {
                alert.hide(false)
                if (alert.superItem)
                    alert.superItem.saveAndNewClicked()
            }
        }
    }
}
