import QtQuick 2.3
import "../misc"
import "../target"

// A job on the manage page: its target with the on/off switch and the hover
// bar, and its target summary. pageItem (the manage page) hears
// editJob(name), duplicateJob(name) and deleteJob(name).
Rectangle {
    id: tile

    property var pageItem: null
    property string jobName: ""
    property bool isEnabled: true
    property string jobModel: ""
    property string icon: ""
    property int targetsCount: 0
    property bool isC1InsteadOfDCP: false
    property bool moveMode: false
    property bool hovered: false
    // The job's file no longer reads as a job: the tile says so over the picture.
    property bool fileUnreadable: false

    readonly property bool isCurrentJob: currentJob.name === jobName

    width: props.u280
    height: props.u280
    radius: 6
    color: moveMode ? "#3B404C" : (isCurrentJob ? "#D0D0D0" : "transparent")

    function moveModeOn() {
        moveMode = true
    }

    function editClicked() {
        if (pageItem)
            pageItem.editJob(jobName)
    }

    function duplicateClicked() {
        if (pageItem)
            pageItem.duplicateJob(jobName)
    }

    function deleteClicked() {
        if (pageItem)
            pageItem.deleteJob(jobName)
    }

    // The switch's handler.
    QtObject {
        id: toggleHandler
        function stateChanged(newState) {
            if (newState === "ENABLED")
                OstrelQt.jobEnabled(tile.jobName)
            else
                OstrelQt.jobDisabled(tile.jobName)
        }
    }

    // Below the switch, which stays clear of the picture.
    TargetIcon {
        id: targetIcon
        anchors.horizontalCenter: parent.horizontalCenter
        y: props.u20
        icon_w: props.u200
        icon_h: props.u140
        m: props.u20
        ticon: tile.icon
        iconOpacity: tile.isEnabled ? 1.0 : 0.4
    }

    Rectangle {
        objectName: "tileUnreadable"
        visible: tile.fileUnreadable
        anchors { horizontalCenter: targetIcon.horizontalCenter; top: targetIcon.top; topMargin: props.u45 }
        width: unreadableText.implicitWidth + props.u20
        height: unreadableText.implicitHeight + props.u10
        radius: props.u5
        color: "#E83613"
        Text {
            id: unreadableText
            anchors.centerIn: parent
            text: qsTr("JOB FILE UNREADABLE")
            color: "white"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_14
        }
    }

    OnOffToggle {
        objectName: "jobEnabledToggle"
        x: targetIcon.x + props.u5
        y: 0
        superItem: toggleHandler
        state: tile.isEnabled ? "ENABLED" : "DISABLED"
    }

    JobToolbar {
        anchors { horizontalCenter: targetIcon.horizontalCenter; bottom: targetIcon.bottom; bottomMargin: props.u25 }
        visible: tile.hovered && !tile.moveMode
        tileItem: tile
    }

    // Over the foot of the picture's shadow, so that the texts stay in the tile.
    TargetSummary {
        anchors { top: targetIcon.bottom; topMargin: -props.u5; horizontalCenter: parent.horizontalCenter }
        count: tile.targetsCount
        jobName: tile.jobName
        model: tile.jobModel
        isC1InsteadOfDCP: tile.isC1InsteadOfDCP
    }
}
