import QtQuick 2.5
import "qrc:/qml/script.js" as Script

// Walks the main window's pages for ui_walk_test.sh. Each step acts, waits
// until the page is up and prints "WALK STEP <n> <name>"; the test takes its
// screenshot and presses F12 for the next step. Faults are printed as
// "WALK FAIL <what>"; the last line is "WALK DONE".
Item {
    id: driver

    property int step: -1
    // Steps announced so far (skipped steps are not).
    property int announced: 0
    property bool saveAvailable: typeof OstrelQt.saveCurrentJob === "function"
                                 && typeof OstrelQt.expertParamChanged === "function"
                                 && typeof OstrelQt.doesJobExist === "function"
    property string renamed: "Studio Renamed"

    function fail(what) {
        console.info("WALK FAIL " + what)
    }

    function check(condition, what) {
        if (!condition)
            fail(what)
    }

    // The item of that objectName below item, depth first.
    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var found = find(kids[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item) {
            var inContent = find(item.contentItem, name)
            if (inContent)
                return inContent
        }
        return null
    }

    function visiblePages() {
        var shown = []
        var pages = Script.allPages()
        for (var i = 0; i < pages.length; ++i) {
            if (pages[i].visible)
                shown.push(pages[i].objectName)
        }
        return shown.join(",")
    }

    function expectPage(name) {
        check(visiblePages() === name, "visible pages are \"" + visiblePages() + "\", expected " + name)
    }

    readonly property var steps: [
        {
            name: "front",
            act: function () {},
            ready: function () {
                return frontPage.carousel.count === 5 && currentJob.name !== "unnamed"
            },
            verify: function () {
                expectPage("frontPage")
                check(mainRect.mainTitle === "  Select your Job", "front title " + mainRect.mainTitle)
                check(frontPage.carousel.currentIndex === allEnabledJobs.currentIndex, "carousel follows the current job")
            }
        },
        {
            name: "navigation-next",
            act: function () { find(frontPage, "navigationNext").children[1].clicked(null) },
            ready: function () { return frontPage.carousel.currentIndex === 1 && allEnabledJobs.currentIndex === 1 },
            verify: function () { expectPage("frontPage") }
        },
        {
            name: "jobs-slide",
            act: function () { mainBar.viewButtonClicked() },
            ready: function () { return jobsSlide.visible },
            verify: function () {
                expectPage("jobsSlide")
                check(mainBar.magState === "SLIDER", "view button " + mainBar.magState)
                check(find(jobsSlide, "jobsList").count === 5, "list rows")
            }
        },
        {
            name: "intro-welcome",
            // As the menu's "Show Intro" does it.
            act: function () { OstrelQt.showIntroMenuActivated(true) },
            ready: function () { return intro.visible },
            verify: function () {
                expectPage("intro")
                check(mainRect.isLocked, "window locked")
                check(mainBar.state === "INTRO", "toolbar state " + mainBar.state)
                check(mainRect.mainTitle === " Introduction", "intro title " + mainRect.mainTitle)
                check(mainBar.magState === "INVISIBLE", "no view button in the intro")
            }
        },
        {
            name: "intro-select",
            act: function () { find(intro, "introStartTour").clicked() },
            ready: function () { return introPage.visible },
            verify: function () { expectPage("introPage"); check(mainRect.mainTitle === " Introduction", "intro title") }
        },
        {
            name: "intro-control",
            act: function () { find(introPage, "introNext").clicked() },
            ready: function () { return introPage.visible && introPage.pageNumber === 3 },
            verify: function () { expectPage("introPage") }
        },
        {
            name: "manage",
            act: function () {
                // "Start profiling" on the last intro page, then the manage page.
                find(introPage, "introNext").clicked()
                driver.check(frontPage.visible && mainBar.state === "NORMAL", "the intro's end shows the front page")
                Script.goManageJobs()
            },
            ready: function () { return manageJobs.visible && find(manageJobs, "manageGrid").count === 6 },
            verify: function () {
                expectPage("manageJobs")
                check(!mainRect.isLocked, "window unlocked")
                check(mainRect.mainTitle === "  Manage your Jobs", "manage title")
            }
        },
        {
            name: "delete-alert",
            act: function () { manageJobs.deleteJob("Field Kit") },
            ready: function () { return find(manageJobs, "deleteJobAlert").visible },
            verify: function () {
                check(find(manageJobs, "deleteJobAlert").titleText === "DELETE JOB \"Field Kit\"", "delete title")
            }
        },
        {
            name: "select-targets",
            act: function () {
                find(manageJobs, "deleteJobAlert").visible = false
                manageJobs.editJob("Gallery Daylight")
            },
            ready: function () { return selectTargets.visible && currentJob.name === "Gallery Daylight" },
            verify: function () {
                expectPage("selectTargets")
                check(mainRect.mainTitle === "  Gallery Daylight - Select your Target", "targets title " + mainRect.mainTitle)
            }
        },
        {
            name: "targets-overview",
            act: function () { Script.goTargetOverview(currentJob.targetCount) },
            ready: function () { return targetsOverview.visible },
            verify: function () {
                expectPage("targetsOverview")
                check(targetsOverview.jobName === "Gallery Daylight", "overview job " + targetsOverview.jobName)
            }
        },
        {
            name: "job-settings",
            act: function () {
                Script.goSelectTargets()
                selectTargets.expertClicked()
            },
            ready: function () {
                var combo = find(selectTargets, "expertCombo_exposureOffset")
                return find(selectTargets, "jobSettings").visible && combo !== null
            },
            verify: function () {
                expectPage("selectTargets")
                check(find(selectTargets, "expertTabs").state === "CAMERA", "first tab")
                check(find(selectTargets, "expertCombo_exposureOffset").currentSelection === "None ", "exposure label")
            }
        },
        {
            name: "combo-open",
            act: function () { find(selectTargets, "expertCombo_profileTypeCamera").openList() },
            ready: function () { return true },
            verify: function () {}
        },
        {
            name: "save-dialog",
            act: function () {
                find(selectTargets, "expertCombo_profileTypeCamera").closeLists()
                // Exposure offset 1 through its combo box, then the job's save dialog.
                if (driver.saveAvailable)
                    find(selectTargets, "expertCombo_exposureOffset").selectionChanged("1", "1")
                find(selectTargets, "jobSettings").saveJobClicked()
            },
            ready: function () { return find(selectTargets, "jobSettingsSaveAlert").visible },
            verify: function () {
                var alert = find(selectTargets, "jobSettingsSaveAlert")
                check(alert.nameText === "Gallery Daylight", "proposed name " + alert.nameText)
                check(mainRect.mainTitle === "  Save Job", "save title")
            }
        },
        {
            name: "saved",
            skip: function () { return !driver.saveAvailable },
            act: function () {
                var alert = find(selectTargets, "jobSettingsSaveAlert")
                alert.nameText = driver.renamed
                find(alert, "alertSaveJobSave").clicked()
            },
            ready: function () { return manageJobs.visible },
            verify: function () {
                expectPage("manageJobs")
                console.info("WALK SAVED " + driver.renamed)
            }
        },
        {
            name: "back",
            act: function () {
                if (!driver.saveAvailable) {
                    // CANCEL brings the title back; BACK of the job settings, then of the target selection.
                    find(find(selectTargets, "jobSettingsSaveAlert"), "alertSaveJobCancel").clicked()
                    driver.check(mainRect.mainTitle === "  Gallery Daylight - Expert Mode - Define your Custom Information",
                                 "title after cancel " + mainRect.mainTitle)
                    find(selectTargets, "jobSettings").backClicked()
                    driver.check(selectTargets.visible && !find(selectTargets, "jobSettings").visible, "back to the targets")
                    selectTargets.backClicked()
                }
                Script.goFrontPage(true)
            },
            ready: function () { return frontPage.visible },
            verify: function () { expectPage("frontPage") }
        }
    ]

    function announce() {
        var s = steps[step]
        try {
            s.verify()
        } catch (e) {
            fail("step " + s.name + ": " + e)
        }
        console.info("WALK STEP " + announced + " " + s.name)
        ++announced
    }

    function next() {
        ++step
        while (step < steps.length && steps[step].skip !== undefined && steps[step].skip())
            ++step
        if (step >= steps.length) {
            console.info("WALK DONE")
            Qt.quit()
            return
        }
        try {
            steps[step].act()
        } catch (e) {
            fail("step " + steps[step].name + ": " + e)
        }
        waited = 0
        poll.start()
    }

    property int waited: 0
    Timer {
        id: poll
        interval: 100
        repeat: true
        onTriggered: {
            driver.waited += interval
            var ready = false
            try {
                ready = driver.steps[driver.step].ready()
            } catch (e) {
                driver.fail("step " + driver.steps[driver.step].name + ": " + e)
                ready = true
            }
            if (ready) {
                stop()
                settle.start()
            } else if (driver.waited > 120000) {
                stop()
                driver.fail("step " + driver.steps[driver.step].name + " never got ready")
                driver.announce()
            }
        }
    }
    // Animations (carousel 500 ms) end before the screenshot.
    Timer {
        id: settle
        interval: 800
        onTriggered: driver.announce()
    }

    Shortcut {
        sequence: "F12"
        context: Qt.ApplicationShortcut
        onActivated: driver.next()
    }

    Component.onCompleted: {
        console.info("WALK SAVE AVAILABLE " + (saveAvailable ? "yes" : "no"))
        next()
    }
}
