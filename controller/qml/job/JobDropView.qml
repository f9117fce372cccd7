import QtQuick 2.3
import "../target"

// The tilted target picture of a job card with its drop zone. While shots
// load, the next target flies in over the previous one.
Item {
    id: view

    property string jobName: ""
    property string jobIcon: ""
    property string jobTint: ""
    property bool isC1InsteadOfDCP: false
    property int remaining: 0
    property string previousTint: ""
    property string currentTint: ""
    property string previousTargetIcon: ""
    property string currentTargetIcon: ""

    readonly property bool isCurrentJob: currentJob.name === jobName

    width: props.u500
    height: props.u300

    function reset() {
        first.ticon = jobIcon
        first.ttint = jobTint
        first.setOpacity(1)
        second.visible = false
    }

    onJobIconChanged: reset()
    Component.onCompleted: reset()

    onCurrentTargetIconChanged: {
        if (!isCurrentJob)
            return
        if (currentTargetIcon === "") {
            first.ticon = jobIcon
            first.ttint = jobTint
        } else if (previousTargetIcon === "") {
            first.ticon = currentTargetIcon
            first.ttint = currentTint !== "" ? currentTint : jobTint
        } else {
            first.ticon = previousTargetIcon
            first.ttint = previousTint
        }
        first.setOpacity(1)
    }

    Connections {
        target: OstrelQt
        function onImageLoaded() {
            if (!view.isCurrentJob || view.currentTargetIcon === "")
                return
            second.ticon = view.currentTargetIcon
            second.ttint = view.currentTint
            second.visible = true
            second.nextTargetAnimation()
            first.fadeAway()
        }
    }

    TargetPerspectiveRender {
        id: first
        anchors.fill: parent
        posx: 0
        posy: 0
        sizew: view.width
        sizeh: view.height
        shadowOffset: props.u40
    }

    TargetPerspectiveRender {
        id: second
        anchors.fill: parent
        visible: false
        posx: 0
        posy: 0
        sizew: view.width
        sizeh: view.height
        shadowOffset: props.u40
    }

    JobDropViewOverlay {
        anchors.fill: parent
        jobName: view.jobName
        remaining: view.remaining
        isC1InsteadOfDCP: view.isC1InsteadOfDCP
    }
}
