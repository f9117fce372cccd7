import QtQuick 2.3
import QtTest 1.0
import "stub"
import "qrc:/qml/misc"
import "qrc:/qml/job"

// The navigation dots under the carousel, the lock toggle and the tool tip,
// with the window's layout units and fonts stood in.
Item {
    id: root
    width: 1200
    height: 800

    // The layout units and font sizes the components read.
    property var props: ({ u5: 5, u10: 10, u15: 15, u20: 20, u25: 25, u30: 30, u35: 35, u40: 40, u70: 70,
                           u75: 75, u100: 100, u110: 110, u150: 150, u200: 200, u250: 250, u1200: 1200,
                           FT_12: 12, FT_13: 13, FT_14: 14, FT_18: 18 })
    QtObject { id: robotoBold; property string name: "" }
    QtObject { id: robotoMedium; property string name: "" }
    QtObject { id: robotoRegular; property string name: "" }

    ListModel { id: jobs }

    QtObject {
        id: frontStub
        property var selected: []
        function navigationSelected(index) {
            var list = selected.slice()
            list.push(index)
            selected = list
        }
    }

    JobsNavigation {
        id: nav
        width: 1200
        model: jobs
        superItem: frontStub
    }

    QtObject {
        id: lockUser
        property var reports: []
        function lockChanged(locked) {
            var list = reports.slice()
            list.push(locked)
            reports = list
        }
    }

    LockToggle {
        id: lock
        y: 200
        superItem: lockUser
        tooltipTitle: "Parameter is locked"
        tooltipMessage: "The parameter won't be changeable during the job procedure."
    }

    ToolTip {
        id: tip
        xcenter: 600
        ytip: 400
        title: "Title"
        message: "Message"
        timeout: 300
    }

    AlertNameField {
        id: nameField
        y: 600
        width: 300
    }

    TestCase {
        name: "Components"
        when: windowShown

        function fillJobs(count) {
            jobs.clear()
            for (var i = 0; i < count; ++i)
                jobs.append({ jobname: "Job " + (i + 1), targetIcon: "", _targetsCount: "1" })
            nav.firstVisible = 0
            nav.selectedIndex = 0
            frontStub.selected = []
        }

        // Six jobs: four dots; next shows jobs 5 and 6 with job 5 selected; previous returns to 1-4 with job 1.
        function test_navigationSixJobs() {
            fillJobs(6)
            compare(nav.shownCount, 4)
            verify(nav.canGoOn)
            verify(!nav.canGoBack)
            nav.next()
            compare(nav.firstVisible, 4)
            compare(nav.shownCount, 2)
            compare(nav.selectedIndex, 4)
            compare(frontStub.selected, [4])
            verify(!nav.canGoOn)
            nav.previous()
            compare(nav.firstVisible, 0)
            compare(nav.selectedIndex, 0)
            compare(frontStub.selected, [4, 0])
        }

        // Five jobs: next shows jobs 2 to 5 with job 2 selected.
        function test_navigationFiveJobs() {
            fillJobs(5)
            nav.next()
            compare(nav.firstVisible, 1)
            compare(nav.shownCount, 4)
            compare(nav.selectedIndex, 1)
            compare(frontStub.selected, [1])
        }

        function test_navigationShowIndex_data() {
            return [
                { tag: "inside the dots", jobs: 6, first: 0, index: 2, expectFirst: 0 },
                { tag: "beyond the dots", jobs: 6, first: 0, index: 4, expectFirst: 2 },
                { tag: "far beyond, room after", jobs: 10, first: 0, index: 5, expectFirst: 5 },
                { tag: "before the dots", jobs: 10, first: 5, index: 1, expectFirst: 1 },
                { tag: "fewer than four jobs", jobs: 3, first: 0, index: 2, expectFirst: 0 }
            ]
        }
        function test_navigationShowIndex(data) {
            fillJobs(data.jobs)
            nav.firstVisible = data.first
            nav.showIndex(data.index)
            compare(nav.firstVisible, data.expectFirst)
            compare(nav.selectedIndex, data.index)
            compare(frontStub.selected, [])
        }

        // The shown dots' names, in their order.
        function shownDotNames() {
            var dots = []
            var kids = nav.children[0].children
            for (var i = 0; i < kids.length; ++i) {
                if (kids[i].objectName === "navigationItem" && kids[i].visible)
                    dots.push(kids[i])
            }
            dots.sort(function (a, b) { return a.jobIndex - b.jobIndex })
            return dots.map(function (d) { return d.jobName })
        }

        // Jobs listed in another order (a job just used moves to the front):
        // each dot names the job at its place, and the arrows' pages too.
        function test_navigationNamesFollowTheOrder() {
            fillJobs(6)
            compare(shownDotNames(), ["Job 1", "Job 2", "Job 3", "Job 4"])
            jobs.move(4, 0, 1)
            compare(shownDotNames(), ["Job 5", "Job 1", "Job 2", "Job 3"])
            nav.next()
            compare(shownDotNames(), ["Job 4", "Job 6"])
        }

        function test_navigationFourJobsHasNoArrows() {
            fillJobs(4)
            verify(!nav.canGoOn)
            nav.next()
            compare(nav.firstVisible, 0)
            compare(frontStub.selected, [])
        }

        function test_lockToggle() {
            lockUser.reports = []
            lock.state = "LOCKED"
            lock.clicked()
            compare(lock.state, "UNLOCKED")
            lock.clicked()
            compare(lock.state, "LOCKED")
            compare(lockUser.reports, [false, true])
            // Frozen stays frozen and reports "not locked".
            lock.state = "FROZEN"
            lock.clicked()
            compare(lock.state, "FROZEN")
            compare(lockUser.reports, [false, true, false])
        }

        // Typed names keep every character, separators too: the controller
        // refuses a name that cannot be a file name and says why.
        function test_nameFieldKeepsWhatIsTyped() {
            nameField.nameText = ""
            nameField.selectAll()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Slash)
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_Backslash)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_C)
            compare(nameField.nameText, "a/b\\ c")
        }

        function test_toolTipShowsOnceForItsTimeout() {
            tip.hide()
            compare(tip.state, "HIDDEN")
            tip.activate()
            compare(tip.state, "ACTIVATED")
            wait(200)
            // Activating again while shown does not extend the showing.
            tip.activate()
            tryCompare(tip, "state", "HIDDEN", 250)
        }
    }
}
