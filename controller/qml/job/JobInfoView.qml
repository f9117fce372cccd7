import QtQuick 2.3
import "../misc"

// One page of the front page's carousel: the job's drop card and its name,
// model and reference.
Item {
    id: card

    property string jobName: ""
    property bool isEnabled: true
    property string jobModel: ""
    property string reference: ""
    property string calculationSet: ""
    property string qcSet: ""
    property string icon: ""
    property string tint: ""
    property int targetsCount: 0
    property string isC1InsteadOfDCP: "false"

    readonly property bool isCurrentJob: currentJob.name === jobName

    function resetDropView() {
        dropView.previousTint = ""
        dropView.currentTint = ""
        dropView.previousTargetIcon = ""
        dropView.currentTargetIcon = ""
        dropView.remaining = targetsCount
        dropView.reset()
    }

    onTargetsCountChanged: dropView.remaining = targetsCount

    Connections {
        target: OstrelQt
        function onCurrentJobLostFocus() { if (card.isCurrentJob) card.resetDropView() }
        function onCurrentJobReset() { if (card.isCurrentJob) card.resetDropView() }
        function onCurrentJobNameChanged() { if (card.isCurrentJob) card.resetDropView() }
        function onImagePreLoaded() {
            if (!card.isCurrentJob)
                return
            dropView.previousTint = currentJob.previousTint
            dropView.currentTint = currentJob.currentTint
            dropView.previousTargetIcon = currentJob.previousTargetIcon
            dropView.currentTargetIcon = currentJob.currentTargetIcon
            dropView.remaining = currentJob.targetCount - currentJob.currentTarget
        }
    }

    JobDropView {
        id: dropView
        x: props.u90
        anchors.verticalCenter: parent.verticalCenter
        jobName: card.jobName
        jobIcon: card.icon
        jobTint: card.tint
        isC1InsteadOfDCP: card.isC1InsteadOfDCP === "true"
        remaining: card.targetsCount
    }

    Column {
        x: props.u650
        anchors.verticalCenter: parent.verticalCenter
        width: props.u500
        spacing: props.u5
        LabelDesc { text: qsTr("JOBNAME") }
        Text {
            objectName: "jobCardName"
            width: props.u500
            height: props.u80
            text: card.jobName
            color: "#1C1F27"
            elide: Text.ElideRight
            fontSizeMode: Text.Fit
            minimumPixelSize: props.FT_14
            verticalAlignment: Text.AlignVCenter
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_40
        }
        Item { width: 1; height: props.u15 }
        LabelDesc { text: qsTr("MODEL") }
        LabelContent { width: parent.width; text: card.jobModel }
        Item { width: 1; height: props.u15 }
        LabelDesc { text: qsTr("REFERENCE") }
        LabelContent { width: parent.width; text: card.reference }
        LabelDesc { visible: !OstrelQt.isVersionOstrelRaw(); text: qsTr("CALCULATION PARAMETER SET") }
        LabelContent { visible: !OstrelQt.isVersionOstrelRaw(); text: card.calculationSet }
        LabelDesc { visible: false; text: qsTr("QC-SET") }
        LabelContent { visible: false; text: card.qcSet }
    }
}
