import QtQuick 2.3
import QtTest 1.0
import "stub"
import "qrc:/qml/script.js" as Script

// The navigation functions, the title, the save flow and the option lists of
// script.js, with the window's ids stood in by plain items.
Item {
    id: root

    // The window, its toolbar and dialogs.
    Item {
        id: mainRect
        property string mainTitle: ""
        property bool locked: false
        property var introShown: undefined
        property string editedJobName: "Alpha"
        function setFixedWindowMode(fixed) { locked = fixed }
        function setShowIntro(show) { introShown = show }
    }
    Item {
        id: mainBar
        property string magState: "PERSPECTIVE"
        property bool profiling: false
        state: "INTRO"
        states: [State { name: "INTRO" }, State { name: "NORMAL" }]
        function setMagState(s) { magState = s }
        function setProfilingState() { profiling = true }
        function reset() { state = "INTRO" }
    }
    QtObject {
        id: currentJob
        property string name: "Alpha"
        property var isC1InsteadOfDCP: true
    }
    Item { id: alertGeneric; visible: false; property string titleText: ""; property string messageText: "" }
    Item { id: alertJobExists; visible: false; property string nextUI: ""; property var targetObj: null }

    // The pages; those with a show function record its argument.
    Item { id: intro; objectName: "intro" }
    Item {
        id: introPage; objectName: "introPage"
        property int page: 0
        property var titles: []
        function show(p, t, x, i) { page = p; titles = t; visible = true }
    }
    Item {
        id: frontPage; objectName: "frontPage"
        property var shownWith: undefined
        function show(setCurrentJob) { shownWith = setCurrentJob; visible = true }
    }
    Item { id: jobsSlide; objectName: "jobsSlide" }
    Item { id: manageJobs; objectName: "manageJobs"; function show() { visible = true } }
    Item {
        id: targetsOverview; objectName: "targetsOverview"
        property string jobName: ""
        property bool isC1InsteadOfDCP: false
        property int tCount: 0
    }
    Item { id: selectTargets; objectName: "selectTargets"; function show() { visible = true } }
    Item { id: filmCurveMissing; objectName: "filmCurveMissing" }
    Item {
        id: filmCurveExtraction; objectName: "filmCurveExtraction"
        property string error: ""
        function alert(text) { error = text }
    }
    Item {
        id: profilingPage; objectName: "profilingPage"
        property var qa: undefined
        function show(q) { qa = q; visible = true }
    }
    Item { id: profilingProgress; objectName: "profilingProgress"; property var clientTarget: null }
    Item {
        id: workbench
        property int starts: 0
        function startProfiling() { starts++ }
    }

    ListModel { id: listModel }

    TestCase {
        name: "Script"

        function init() {
            OstrelQt.reset()
            mainRect.mainTitle = ""
            mainBar.state = "INTRO"
            mainBar.magState = "PERSPECTIVE"
            currentJob.name = "Alpha"
            alertGeneric.visible = false
            alertJobExists.visible = false
            var pages = Script.allPages()
            for (var i = 0; i < pages.length; ++i)
                pages[i].visible = i === 0
            listModel.clear()
        }

        function visiblePages() {
            var shown = []
            var pages = Script.allPages()
            for (var i = 0; i < pages.length; ++i) {
                if (pages[i].visible)
                    shown.push(pages[i].objectName)
            }
            return shown
        }

        // Each navigation function leaves exactly its page visible, with its title and view button.
        function test_navigation_data() {
            return [
                // Over whatever page it is shown, the intro has its own title.
                { tag: "intro 0", go: function () { Script.goIntroPage(0) }, page: "intro", title: " Introduction", mag: "PERSPECTIVE", locked: true },
                { tag: "intro 1", go: function () { Script.goIntroPage(1) }, page: "introPage", title: " Introduction", mag: "PERSPECTIVE", locked: true },
                { tag: "intro 3", go: function () { Script.goIntroPage(3) }, page: "introPage", title: " Introduction", mag: "PERSPECTIVE", locked: true },
                { tag: "front", go: function () { Script.goFrontPage(true) }, page: "frontPage", title: "  Select your Job", mag: "PERSPECTIVE", locked: false },
                { tag: "jobs slide", go: function () { Script.goJobsSlide() }, page: "jobsSlide", title: "  Select your Job", mag: "SLIDER", locked: false },
                { tag: "manage", go: function () { Script.goManageJobs() }, page: "manageJobs", title: "  Manage your Jobs", mag: "INVISIBLE", locked: false },
                { tag: "overview", go: function () { Script.goTargetOverview(3) }, page: "targetsOverview", title: "  Alpha - Targets Overview", mag: "INVISIBLE", locked: false },
                { tag: "select targets", go: function () { Script.goSelectTargets() }, page: "selectTargets", title: "  Alpha - Select your Target", mag: "INVISIBLE", locked: false },
                { tag: "film curve missing", go: function () { Script.goFilmCurveMissing() }, page: "filmCurveMissing", title: "  Film Curve Missing", mag: "INVISIBLE", locked: false },
                { tag: "film curve extraction", go: function () { Script.goFilmCurveExtraction() }, page: "filmCurveExtraction", title: "  Extract Film Curve", mag: "INVISIBLE", locked: false },
                { tag: "grid", go: function () { Script.goProfiling(false) }, page: "profilingPage", title: "  Place the Grid", mag: "INVISIBLE", locked: false },
                { tag: "quality", go: function () { Script.goProfiling(true) }, page: "profilingPage", title: "  Quality Control", mag: "INVISIBLE", locked: false },
                { tag: "progress", go: function () { Script.goProfilingProgress(workbench) }, page: "profilingProgress", title: "  Creating Profile... ", mag: "INVISIBLE", locked: false }
            ]
        }
        function test_navigation(data) {
            // Start from a state where every page is visible: each function must hide all others.
            var pages = Script.allPages()
            for (var i = 0; i < pages.length; ++i)
                pages[i].visible = true
            mainRect.locked = data.page === "frontPage"
            data.go()
            compare(visiblePages(), [data.page])
            compare(mainRect.mainTitle, data.title)
            compare(mainBar.magState, data.mag)
            if (data.page.indexOf("intro") === 0)
                verify(mainRect.locked)
            else if (data.page === "frontPage")
                verify(!mainRect.locked)
        }

        function test_frontPageResetsTheToolbar() {
            Script.goFrontPage(false)
            compare(mainBar.state, "NORMAL")
            verify(mainBar.profiling)
            compare(frontPage.shownWith, false)
        }

        function test_navigationSideEffects() {
            Script.goManageJobs()
            compare(OstrelQt.calls, ["storePreviousMainTitle:", "clearTemporaries"])
            OstrelQt.reset()
            currentJob.name = "Beta"
            Script.goProfiling(false)
            compare(OstrelQt.calls, ["storePreviousMainTitle:", "setProfilingStage:Adjust the Mask", "justUsedJob:Beta"])
            compare(profilingPage.qa, false)
            OstrelQt.reset()
            Script.goProfiling(true)
            compare(OstrelQt.calls, ["storePreviousMainTitle:", "setProfilingStage:Quality Control"])
            Script.goTargetOverview(4)
            compare(targetsOverview.jobName, "Beta")
            verify(targetsOverview.isC1InsteadOfDCP)
            compare(targetsOverview.tCount, 4)
            Script.goProfilingProgress(workbench)
            compare(profilingProgress.clientTarget, workbench)
            Script.goIntroPage(1)
            compare(introPage.page, 1)
            compare(introPage.titles, ["Drag & Drop", "Place Grid", "Tools"])
            // The drop zones take camera raw files only: the intro says so.
            var dropText = Script.introPageContent(1).texts[0]
            verify(dropText.indexOf("accepted") < 0, dropText)
            verify(dropText.indexOf("not TIFF, JPEG or PNG") >= 0, dropText)
            Script.alertInFilmCurveExtraction("no TIFF")
            compare(filmCurveExtraction.error, "no TIFF")
            Script.setShowIntro(false)
            compare(mainRect.introShown, false)
        }

        function test_title() {
            Script.setMainTitle("  One", false)
            compare(OstrelQt.previousMainTitle, "")
            Script.setMainTitle("  Two", true)
            compare(OstrelQt.previousMainTitle, "  One")
            // The same title again changes nothing, not even the stored one.
            OstrelQt.previousMainTitle = "kept"
            Script.setMainTitle("  Two", false)
            compare(OstrelQt.previousMainTitle, "kept")
            compare(mainRect.mainTitle, "  Two")
            Script.resetMainTitle()
            compare(mainRect.mainTitle, "kept")
            OstrelQt.previousMainTitle = ""
            Script.resetMainTitle()
            compare(mainRect.mainTitle, "kept")
        }

        // Rows: the controller's answers, the flow's arguments, what is saved, where it goes.
        function test_saveFlow_data() {
            return [
                { tag: "dual illuminant without spectral data", d65: true, exists: false, modified: false,
                  check: true, assume: false, next: "front", saved: false, alert: "generic", page: "intro" },
                { tag: "dual illuminant with several charts", d65: false, several: true, exists: true,
                  modified: true, check: true, assume: true, next: "new", saved: false, alert: "generic",
                  page: "intro", message: "Temperature 'D65 + Std. Illuminant A' requires a single chart" },
                { tag: "new name", d65: false, exists: false, modified: false,
                  check: true, assume: false, next: "manage", saved: true, alert: "", page: "manageJobs" },
                { tag: "existing, changed", d65: false, exists: true, modified: true,
                  check: true, assume: false, next: "front", saved: false, alert: "exists", page: "intro" },
                { tag: "existing, assumed changed", d65: false, exists: true, modified: false,
                  check: true, assume: true, next: "new", saved: false, alert: "exists", page: "intro" },
                { tag: "existing, unchanged", d65: false, exists: true, modified: false,
                  check: true, assume: false, next: "front", saved: false, alert: "", page: "frontPage" },
                { tag: "overwrite", d65: false, exists: true, modified: true,
                  check: false, assume: false, next: "profile", saved: true, alert: "", page: "profilingProgress" },
                { tag: "unknown next page", d65: false, exists: false, modified: false,
                  check: false, assume: false, next: "", saved: true, alert: "", page: "intro" },
                { tag: "refused by the controller", d65: false, exists: false, modified: false, refused: true,
                  check: true, assume: true, next: "front", saved: true, alert: "", page: "intro" },
                { tag: "not written at START", d65: false, exists: true, modified: true, refused: true,
                  check: false, assume: false, next: "profile", saved: true, alert: "", page: "intro" }
            ]
        }
        function test_saveFlow(data) {
            OstrelQt.d65WithoutSpectral = data.d65
            OstrelQt.d65SeveralCharts = data.several === true
            OstrelQt.jobExists = data.exists
            OstrelQt.jobModified = data.modified
            OstrelQt.saveResult = data.refused !== true
            workbench.starts = 0
            // The name typed in the save dialog, which stored the page's title.
            currentJob.name = "Typed"
            mainRect.mainTitle = "  Save Job"
            OstrelQt.previousMainTitle = "  Alpha - Select your Target"
            Script.saveCurrentJob(data.check, data.assume, data.next, workbench)
            compare(OstrelQt.calls.indexOf("saveCurrentJob:true") >= 0, data.saved)
            // A save that did not happen gives the job its name and the page its title back.
            var stopped = data.d65 || data.several === true || data.refused === true
            compare(currentJob.name, stopped ? "Alpha" : "Typed")
            if (stopped)
                compare(mainRect.mainTitle, "  Alpha - Select your Target")
            compare(alertGeneric.visible, data.alert === "generic")
            compare(alertJobExists.visible, data.alert === "exists")
            compare(visiblePages(), [data.page])
            if (data.alert === "generic") {
                compare(alertGeneric.titleText, "Cannot Save Job")
                compare(alertGeneric.messageText, data.message !== undefined ? data.message
                        : "Temperature 'D65 + Std. Illuminant A' requires spectral reference")
            }
            if (data.alert === "exists") {
                compare(alertJobExists.nextUI, data.next)
                compare(alertJobExists.targetObj, workbench)
            }
            if (data.next === "front" && data.page === "frontPage")
                verify(OstrelQt.calls.indexOf("setCurrentJob:Typed,afterSave,false") >= 0)
            compare(workbench.starts, data.next === "profile" && data.page === "profilingProgress" ? 1 : 0)
        }

        function test_labels_data() {
            return [
                { tag: "exposure None keeps its blank", list: "cbexposureOffset", value: "None", label: "None " },
                { tag: "exposure 1.5", list: "cbexposureOffset", value: "1.5", label: Script.shownHalf(1.5) },
                { tag: "unknown value", list: "cbexposureOffset", value: "7", label: "7" },
                { tag: "unknown list", list: "cbnothing", value: "None", label: "None" },
                { tag: "D50", list: "cbICCIlluminant", value: "CIE_D50", label: "CIE D50" },
                { tag: "child value", list: "cbICCIlluminant", value: "CIE_F2", label: "CIE_F2" },
                { tag: "optimization", list: "cbprofileOptimization", value: "ΔE 2000", label: "ΔE 2000" },
                { tag: "quality default", list: "cbqualityControl", value: "Default", label: "Default" },
                { tag: "camera illuminant", list: "cbcameraIlluminant", value: "D65 + Std. Illuminant A", label: "D65 + Std. Illuminant A" }
            ]
        }
        function test_labels(data) {
            compare(Script.getLabelFromValue(data.list, data.value), data.label)
        }

        function test_everySettingHasAList() {
            var words = ["cameraIlluminant", "ICCIlluminant", "illuminants_standard", "illuminants_fluorecent",
                         "illuminants_custom", "profileType", "profileTypeCamera", "profileTypeC1", "profileTypeICC",
                         "exposureOffset", "shading", "batchMode", "profileOptimization", "whitePoint",
                         "connectionSpace", "grayWeight", "qualityControl", "observer"]
            for (var i = 0; i < words.length; ++i)
                verify(Script.getListFromName("cb" + words[i]) !== null, words[i])
            compare(Script.getListFromName("cbunknown"), null)
            compare(Script.getListFromName("cbilluminants_fluorecent").rows.length, 12)
            compare(Script.getListFromName("cbilluminants_standard").rows.length, 8)
        }

        // Offsets: 1 row 0, 2 or 3 rows 1, more 2; longest at least 4.
        function test_listModel_data() {
            return [
                { tag: "one row", list: "cbprofileTypeC1", rows: 1, offset: 0, longest: 27, title: "PROFILE TYPE", def: "" },
                { tag: "two rows", list: "cbshading", rows: 2, offset: 1, longest: 4, title: "SHADING", def: "" },
                { tag: "three rows", list: "cbgrayWeight", rows: 3, offset: 1, longest: 9, title: "GRAY WEIGHT", def: "" },
                { tag: "four rows", list: "cbICCIlluminant", rows: 4, offset: 2, longest: 23, title: "ILLUMINANTS", def: "Standard Illuminants" },
                { tag: "five rows", list: "cbexposureOffset", rows: 5, offset: 2, longest: 5, title: "EXPOSURE OFFSET", def: "" }
            ]
        }
        function test_listModel(data) {
            var msg = { model: listModel, listName: data.list }
            Script.initStaticListModel(msg)
            compare(listModel.count, data.rows)
            compare(msg.listOffset, data.offset)
            compare(msg.longest, data.longest)
            compare(msg.title, data.title)
            compare(msg.defaultValue, data.def)
            compare(listModel.get(0).selected, false)
        }

        function test_listModelInfoAndChildren() {
            var msg = { model: listModel, listName: "cbICCIlluminant" }
            Script.initStaticListModel(msg)
            compare(msg.infoTitle, "Illuminant")
            compare(msg.info, "Make a profile that simulates different lighting. Various CIE standards are selectable.")
            compare(listModel.get(1).child, "cbilluminants_standard")
            compare(listModel.get(0).child, "")
            compare(listModel.get(0).value, "CIE_D50")
        }

        function test_unknownListLeavesTheModel() {
            listModel.append({ label: "x", value: "x", child: "", selected: false })
            var msg = { model: listModel, listName: "cbnothing" }
            Script.initStaticListModel(msg)
            compare(listModel.count, 1)
            compare(msg.longest, undefined)
        }

        function test_dynamicLists_data() {
            return [
                { tag: "no custom illuminant", text: "", rows: [""] },
                { tag: "two custom illuminants", text: "Museum LED|North Window", rows: ["Museum LED", "North Window"] }
            ]
        }
        function test_dynamicLists(data) {
            OstrelQt.customIlluminants = data.text
            var msg = { model: listModel, listName: "cbilluminants_custom" }
            Script.initStaticListModel(msg)
            compare(listModel.count, data.rows.length)
            for (var i = 0; i < data.rows.length; ++i) {
                compare(listModel.get(i).label, data.rows[i])
                compare(listModel.get(i).value, data.rows[i])
                compare(listModel.get(i).child, "")
            }
            compare(msg.title, "")
            compare(msg.listOffset, data.rows.length === 1 ? 0 : 1)

            var direct = { model: listModel }
            Script.initDynamicListModel("", direct)
            compare(listModel.count, 1)
            compare(listModel.get(0).label, "")
            compare(direct.longest, 4)
        }
    }
}
