import QtQuick 2.3
import "../misc"
import "../target"

// The target selection's bottom bar: BACK, the job's target summary,
// EXPERT MODE and SAVE JOB (both only while the job has a target). The page
// (parentItem) hears backClicked(), expertClicked() and saveJobClicked().
Rectangle {
    id: bar

    property var parentItem: null
    readonly property int count: currentJob.targetCount === undefined ? 0 : currentJob.targetCount

    height: props.u75
    color: "white"

    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: "#E3E7EC" }

    BasicButton {
        id: backButton
        objectName: "targetsBackButton"
        anchors { left: parent.left; leftMargin: props.u60; verticalCenter: parent.verticalCenter }
        label: qsTr("BACK")
        icon: "qrc:/assets/back-arrow.png"
        iconLeft: true
        function onClicked() {
            if (bar.parentItem)
                bar.parentItem.backClicked()
        }
    }

    TargetSummary {
        anchors { horizontalCenter: parent.horizontalCenter; verticalCenter: parent.verticalCenter }
        count: bar.count
        jobName: currentJob.name
        isC1InsteadOfDCP: currentJob.isC1InsteadOfDCP === true
        showName: false
    }

    Row {
        anchors { right: parent.right; rightMargin: props.u60; verticalCenter: parent.verticalCenter }
        spacing: props.u20
        BasicButton {
            id: expertButton
            objectName: "expertModeButton"
            label: qsTr("EXPERT MODE")
            icon: "qrc:/assets/icon-expertmode.png"
            disabled: bar.count === 0
            function onClicked() {
                if (bar.parentItem)
                    bar.parentItem.expertClicked()
            }
        }
        BasicButton {
            id: saveButton
            objectName: "targetsSaveButton"
            label: qsTr("SAVE JOB")
            icon: "qrc:/assets/next_arrow.png"
            buttonColor: "#7CBF6F"
            disabled: bar.count === 0
            function onClicked() {
                if (bar.parentItem)
                    bar.parentItem.saveJobClicked()
            }
        }
    }
}
