import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"

// The front page: the enabled jobs as a carousel of drop cards with the dot
// navigation below. Moving the carousel makes its job the current job.
Rectangle {
    id: page
    objectName: "frontPage"

    color: "#E3E7EC"

    // The carousel, for the navigation and the tests.
    property alias carousel: carousel

    function show(setCurrentJob) {
        visible = true
        if (allEnabledJobs.currentIndex === undefined) {
            console.log("undefined job index, setting to zero")
            return
        }
        // No job is current (one built with NEW was left unsaved): the job
        // the carousel shows becomes current, and its dot is marked.
        var none = allEnabledJobs.currentIndex < 0
        if (none && carousel.count === 0)
            return
        carousel.currentIndex = none ? Math.max(0, Math.min(carousel.currentIndex, carousel.count - 1))
                                     : allEnabledJobs.currentIndex
        carousel.positionViewAtIndex(carousel.currentIndex, ListView.SnapPosition)
        navigation.showIndex(carousel.currentIndex)
        if (setCurrentJob || none)
            selectJob()
    }

    function hide() {
        visible = false
    }

    function selectJob() {
        if (carousel.currentIndex < 0)
            return
        if (OstrelQt.setCurrentEnabledJobByIndex(carousel.currentIndex, "FrontPage", false))
            OstrelQt.refreshCurrentJob4UI()
    }

    // A dot of the navigation was chosen.
    property bool navigating: false
    function navigationSelected(index) {
        navigating = true
        carousel.currentIndex = index
        navigating = false
    }

    JobsXmlModel {
        id: jobsModel
        xml: allEnabledJobs.xml === undefined ? "" : allEnabledJobs.xml
    }

    Connections {
        target: OstrelQt
        function onCurrentJobIndexChanged() {
            if (allEnabledJobs.currentIndex === undefined || allEnabledJobs.currentIndex < 0)
                return
            carousel.currentIndex = allEnabledJobs.currentIndex
            navigation.showIndex(carousel.currentIndex)
        }
    }

    ListView {
        id: carousel
        objectName: "jobsCarousel"
        y: props.u100
        width: page.width
        height: page.height - props.u150 - props.u100
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 500
        cacheBuffer: 5000
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: jobsModel
        delegate: JobInfoView {
            width: carousel.width
            height: carousel.height
            jobName: model.jobname
            isEnabled: model._isEnabled
            jobModel: model._model
            reference: model.reference
            calculationSet: model.calculationSet
            qcSet: model.qcSet
            icon: model.targetIcon
            tint: model.targetTint
            targetsCount: Number(model._targetsCount)
            isC1InsteadOfDCP: model._isC1InsteadOfDCP
        }

        // A click or swipe of the user: the job becomes current.
        onCurrentItemChanged: {
            if (!page.visible || currentIndex < 0 || currentIndex === allEnabledJobs.currentIndex)
                return
            // A reloaded job list moves the index too: only a swipe or a dot chooses a job.
            if (!moving && !page.navigating) {
                if (allEnabledJobs.currentIndex !== undefined && allEnabledJobs.currentIndex >= 0
                        && allEnabledJobs.currentIndex < count)
                    currentIndex = allEnabledJobs.currentIndex
                return
            }
            navigation.showIndex(currentIndex)
            page.selectJob()
        }
        // Only the first layout selects: a later change of the window's width
        // leaves the job alone, also while another page edits it.
        property bool laidOut: false
        onWidthChanged: {
            if (width <= 0)
                return
            navigation.showIndex(Math.max(0, currentIndex))
            if (laidOut)
                return
            laidOut = true
            page.selectJob()
        }
        // The jobs arrive after the first layout: the first of them becomes
        // current while no job is, also behind the intro.
        onCountChanged: {
            if (count === 0 || (allEnabledJobs.currentIndex !== undefined && allEnabledJobs.currentIndex >= 0))
                return
            // A job being built with NEW is no job of the list: it stays the job edited.
            if (manageJobs.visible || selectTargets.visible || targetsOverview.visible)
                return
            navigation.showIndex(Math.max(0, currentIndex))
            page.selectJob()
        }
    }

    Column {
        anchors.centerIn: carousel
        visible: jobsModel.count === 0 && jobsModel.status === 1
        spacing: props.u30
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "noJobsText"
            text: qsTr("NO JOBS - OPEN MANAGE YOUR JOBS TO CREATE ONE")
            color: "#5F5F5F"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_18
        }
        BasicButton {
            objectName: "noJobsManageButton"
            anchors.horizontalCenter: parent.horizontalCenter
            label: qsTr("MANAGE YOUR JOBS")
            function onClicked() {
                Script.goManageJobs()
            }
        }
    }

    JobsNavigation {
        id: navigation
        y: page.height - props.u150
        width: page.width
        model: jobsModel
        superItem: page
    }
}
