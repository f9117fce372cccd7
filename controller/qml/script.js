// Page navigation of the main window, its title, the save flow of the pages
// and the option lists of the expert settings. Imported as Script by the
// files that use it; the page, toolbar and dialog ids are those of main.qml,
// reached through the context of the importing page.

// ---------------------------------------------------------------- navigation

// Every page of the window; each navigation function shows exactly one.
function allPages() {
    return [intro, introPage, frontPage, jobsSlide, manageJobs, targetsOverview, selectTargets,
            filmCurveMissing, filmCurveExtraction, profilingPage, profilingProgress]
}

function hideAllPagesBut(page) {
    var pages = allPages()
    for (var i = 0; i < pages.length; ++i) {
        if (pages[i] !== page)
            pages[i].visible = false
    }
    if (typeof OstrelQt.setIntroShown === "function")
        OstrelQt.setIntroShown(page === intro || page === introPage)
}

// Column titles, texts and pictures of the intro pages.
function introPageContent(page) {
    switch (page) {
    case 1:
        return {
            columns: [qsTr("Drag & Drop"), qsTr("Place Grid"), qsTr("Tools")],
            texts: [qsTr("Drag the raw file of your target shot onto the job, or click the job to choose it. "
                         + "Only camera raw files are taken, not TIFF, JPEG or PNG files. While the shot loads, "
                         + "the job shows how many percent are done."),
                    qsTr("OstrelRAW finds the corners of the chart by itself and computes a quick profile at "
                         + "once: every patch shows two triangles, the reference colour and the colour of the "
                         + "profile. Drag a corner of the grid to fine-tune its position."),
                    qsTr("Zoom in and out and turn the shot by 90 degrees; the grid turns with the shot, so "
                         + "every patch keeps its reference. The loupe shows red, green and blue in percent, averaged "
                         + "over the picker area of the preferences (at first 5 × 5 pixels). Edit the profile "
                         + "name below the shot and continue with NEXT.")],
            images: ["qrc:/assets/01-DragDrop.jpg", "qrc:/assets/02-Place-Grid.jpg", "qrc:/assets/03-Tools_RAW.png"]
        }
    case 2:
        return { columns: ["", "", ""], texts: ["", "", ""], images: ["", "", ""] }
    case 3:
        return {
            columns: [qsTr("Signal Colors"), qsTr("Quality Statistics"), qsTr("Compare Profile")],
            texts: [qsTr("After profiling every patch is marked green, yellow or red against the thresholds you "
                         + "set in the preferences. Point at a patch to read its reference and profile values "
                         + "and their difference."),
                    qsTr("The readings are given in Lab and LCh. The quantile slider stands at 50% after "
                         + "profiling: the ΔE beside it is that quantile of the colour differences of all "
                         + "patches, and only the patches up to it are coloured. Move it to 90% or 100% to see "
                         + "the worst patches too."),
                    qsTr("Compare your new profile with an existing one for the same camera: choose it in the "
                         + "\"COMPARE PROFILE\" selector and tick its check box to see the shot through it.")],
            images: ["qrc:/assets/07-Signal-Colours.jpg", "qrc:/assets/08-Quality-Statistics.jpg",
                     "qrc:/assets/09-Compare-Profiles.jpg"]
        }
    case 4:
        return { columns: ["", "", ""], texts: ["", "", ""], images: ["", "", ""] }
    }
    return null
}

// The intro pictures with words in them, drawn again in another language.
var introPicturesInLanguage = {
    "de": {
        "qrc:/assets/03-Tools_RAW.png": "qrc:/assets/03-Tools_RAW_de.png",
        "qrc:/assets/07-Signal-Colours.jpg": "qrc:/assets/07-Signal-Colours_de.jpg",
        "qrc:/assets/09-Compare-Profiles.jpg": "qrc:/assets/09-Compare-Profiles_de.jpg"
    }
}

// The intro picture in that locale's language ("de_DE"), else the English one.
function introPictureInLanguage(source, locale) {
    var own = introPicturesInLanguage[locale.split("_")[0]]
    return own && own[source] ? own[source] : source
}

// The window's title while the intro is shown.
function introTitle() {
    return " " + qsTr("Introduction")
}

// 0: the welcome page; 1 to 4: the intro page of that number. The window is
// locked while an intro page is shown.
function goIntroPage(page) {
    mainRect.setFixedWindowMode(true)
    if (page === 0) {
        setMainTitle(introTitle(), false)
        hideAllPagesBut(intro)
        intro.visible = true
        return
    }
    var content = introPageContent(page)
    if (content === null)
        return
    // Shown over any page, the intro has its own title.
    setMainTitle(introTitle(), false)
    hideAllPagesBut(introPage)
    introPage.show(page, content.columns, content.texts, content.images)
}

// Keeps the page shown (not an intro page) to go back to from the intro.
function rememberPageBeforeIntro() {
    var pages = allPages()
    mainRect.pageBeforeIntro = null
    for (var i = 0; i < pages.length; ++i) {
        if (pages[i].visible && pages[i] !== intro && pages[i] !== introPage) {
            mainRect.pageBeforeIntro = pages[i]
            mainRect.titleBeforeIntro = mainRect.mainTitle
            mainRect.magStateBeforeIntro = mainBar.magState
            return
        }
    }
}

// The intro switched off: back to the page it was shown over as it was (its
// shot and grid kept), else to the front page.
function leaveIntro() {
    var page = mainRect.pageBeforeIntro
    mainRect.pageBeforeIntro = null
    if (page === null || page === frontPage) {
        goFrontPage(false)
        return
    }
    mainRect.setFixedWindowMode(false)
    mainBar.state = "NORMAL"
    mainBar.setMagState(mainRect.magStateBeforeIntro)
    setMainTitle(mainRect.titleBeforeIntro, false)
    hideAllPagesBut(page)
    page.visible = true
}

function goFrontPage(setCurrentJob) {
    setMainTitle("  " + qsTr("Select your Job"), false)
    mainBar.state = "NORMAL"
    mainBar.setMagState("PERSPECTIVE")
    mainBar.setProfilingState()
    mainRect.setFixedWindowMode(false)
    hideAllPagesBut(frontPage)
    frontPage.show(setCurrentJob)
}

function goJobsSlide() {
    setMainTitle("  " + qsTr("Select your Job"), false)
    mainBar.setMagState("SLIDER")
    hideAllPagesBut(jobsSlide)
    jobsSlide.visible = true
}

function goManageJobs() {
    setMainTitle("  " + qsTr("Manage your Jobs"), false)
    mainBar.setMagState("INVISIBLE")
    hideAllPagesBut(manageJobs)
    manageJobs.show()
    if (typeof OstrelQt.clearTemporaries === "function")
        OstrelQt.clearTemporaries()
}

function goTargetOverview(tcount) {
    setMainTitle("  " + currentJob.name + " - " + qsTr("Targets Overview"), false)
    mainBar.setMagState("INVISIBLE")
    targetsOverview.jobName = currentJob.name
    targetsOverview.isC1InsteadOfDCP = currentJob.isC1InsteadOfDCP === true
    targetsOverview.tCount = tcount
    hideAllPagesBut(targetsOverview)
    targetsOverview.visible = true
}

function goSelectTargets() {
    setMainTitle("  " + currentJob.name + " - " + qsTr("Select your Target"), false)
    mainBar.setMagState("INVISIBLE")
    hideAllPagesBut(selectTargets)
    selectTargets.show()
}

function goFilmCurveMissing() {
    setMainTitle("  " + qsTr("Film Curve Missing"), false)
    mainBar.setMagState("INVISIBLE")
    hideAllPagesBut(filmCurveMissing)
    filmCurveMissing.visible = true
}

function goFilmCurveExtraction() {
    setMainTitle("  " + qsTr("Extract Film Curve"), false)
    mainBar.setMagState("INVISIBLE")
    hideAllPagesBut(filmCurveExtraction)
    filmCurveExtraction.visible = true
}

// qa: the quality control of a new profile, else the grid placement.
function goProfiling(qa) {
    setMainTitle("  " + (qa ? qsTr("Quality Control") : qsTr("Place the Grid")), false)
    mainBar.setMagState("INVISIBLE")
    if (typeof OstrelQt.setProfilingStage === "function")
        OstrelQt.setProfilingStage(qa ? "Quality Control" : "Adjust the Mask")
    if (!qa && typeof OstrelQt.justUsedJob === "function")
        OstrelQt.justUsedJob(currentJob.name)
    hideAllPagesBut(profilingPage)
    profilingPage.show(qa)
}

// clientTarget: the workbench item whose profile run the page follows.
function goProfilingProgress(clientTarget) {
    setMainTitle("  " + qsTr("Creating Profile...") + " ", false)
    mainBar.setMagState("INVISIBLE")
    profilingProgress.clientTarget = clientTarget
    hideAllPagesBut(profilingProgress)
    profilingProgress.visible = true
}

// ------------------------------------------------------------------- title

// remember: the current title is stored for resetMainTitle.
function setMainTitle(title, remember) {
    console.log("setting title to:", title)
    if (title === mainRect.mainTitle)
        return
    OstrelQt.storePreviousMainTitle(remember ? mainRect.mainTitle : "")
    mainRect.mainTitle = title
}

function resetMainTitle() {
    var previous = OstrelQt.getPreviousMainTitle()
    console.log("Resetting to:", previous)
    if (previous !== "")
        mainRect.mainTitle = previous
}

function setShowIntro(show) {
    mainRect.setShowIntro(show)
}

function alertInFilmCurveExtraction(errorText) {
    filmCurveExtraction.alert(errorText)
}

// ---------------------------------------------------------------- saving

// The save stopped: a two-illuminant job lacks what requirement says.
function refuseTwoIlluminantSave(requirement) {
    alertGeneric.titleText = qsTr("Cannot Save Job")
    alertGeneric.messageText = qsTr("Temperature") + " '" + qsTr("D65 + Std. Illuminant A") + "' " + requirement
    alertGeneric.visible = true
    saveStopped()
}

// Saves the current job and continues with nextUI ("front", "manage", "new",
// "profile"). checkExist: an existing, changed job (or any existing one with
// assumeModified) is only saved after the user chose to overwrite it or gave
// another name. targetObj: the workbench item that starts profiling.
function saveCurrentJob(checkExist, assumeModified, nextUI, targetObj) {
    if (OstrelQt.isJobD65StdAWithoutSpectral(currentJob.name)) {
        refuseTwoIlluminantSave(qsTr("requires spectral reference"))
        return
    }
    // Two illuminants are made from one chart shot under each light.
    if (OstrelQt.isJobD65StdAWithSeveralCharts(currentJob.name)) {
        refuseTwoIlluminantSave(qsTr("requires a single chart"))
        return
    }
    var isC1 = currentJob.isC1InsteadOfDCP === true
    var saved = true
    if (checkExist) {
        if (OstrelQt.doesJobExist(currentJob.name)) {
            if (OstrelQt.isJobModified(currentJob.name) || assumeModified) {
                alertJobExists.nextUI = nextUI
                alertJobExists.targetObj = targetObj
                alertJobExists.visible = true
                return
            }
        } else {
            saved = OstrelQt.saveCurrentJob(isC1)
        }
    } else {
        saved = OstrelQt.saveCurrentJob(isC1)
    }
    // Not saved: the controller's alert says why, and the user stays where he is.
    if (saved === false) {
        saveStopped()
        return
    }

    var jobName = currentJob.name
    if (nextUI === "front") {
        goFrontPage(false)
        OstrelQt.setCurrentJob(jobName, "afterSave", false)
    } else if (nextUI === "manage" || nextUI === "new") {
        goManageJobs()
    } else if (nextUI === "profile") {
        targetObj.startProfiling()
        goProfilingProgress(targetObj)
    }
}

// A save that did not happen: the job keeps the name it has, the window the
// title it had before the save dialog.
function saveStopped() {
    if (mainRect.editedJobName !== "")
        currentJob.name = mainRect.editedJobName
    resetMainTitle()
}

// ------------------------------------------------------------ option lists

function row(label, value, child) {
    return { label: label, value: value, child: child === undefined ? "" : child, selected: false }
}

// A half stop as the window's language writes it ("0,5" in German); the value stays "0.5".
function shownHalf(v) {
    return Number(v).toLocaleString(Qt.locale(), "f", 1)
}

// Rows whose label is their value.
function valueRows(values) {
    var rows = []
    for (var i = 0; i < values.length; ++i)
        rows.push(row(values[i], values[i]))
    return rows
}

var cbcameraIlluminant = {
    label: qsTr("TEMPERATURE"),
    infoTitle: qsTr("Temperature"),
    info: qsTr("Make a profile from one image or from daylight and Tungsten shots. The latter will let you use "
               + "the temperature slider in Adobe Camera Raw."),
    rows: [row(qsTr("As Shot"), "As Shot"), row(qsTr("D65 + Std. Illuminant A"), "D65 + Std. Illuminant A")]
}

var cbICCIlluminant = {
    label: qsTr("ILLUMINANTS"),
    infoTitle: qsTr("Illuminant"),
    info: qsTr("Make a profile that simulates different lighting. Various CIE standards are selectable."),
    rows: [row("CIE D50", "CIE_D50"),
           row(qsTr("Standard Illuminants"), "", "cbilluminants_standard"),
           row(qsTr("Fluorescent Illuminants"), "", "cbilluminants_fluorecent"),
           row(qsTr("Custom Illuminants"), "", "cbilluminants_custom")]
}

var cbilluminants_standard = {
    label: "", infoTitle: "", info: "",
    rows: valueRows(["CIE_A", "CIE_B", "CIE_C", "CIE_D50", "CIE_D55", "CIE_D65", "CIE_D75", "CIE_E"])
}

var cbilluminants_fluorecent = {
    label: "", infoTitle: "", info: "",
    rows: valueRows(["CIE_F1", "CIE_F2", "CIE_F3", "CIE_F4", "CIE_F5", "CIE_F6", "CIE_F7", "CIE_F8", "CIE_F9",
                     "CIE_F10", "CIE_F11", "CIE_F12"])
}

// Its rows come from the controller when the list is opened.
var cbilluminants_custom = { label: "", infoTitle: "", info: "", rows: [] }

// The profile types: stored values, marked for translation, shown translated.
var profileTypes = {
    artRepro: QT_TR_NOOP("Art Repro / Archival"),
    reproPlus: QT_TR_NOOP("Repro+"),
    photography: QT_TR_NOOP("Photography"),
    photographyLinear: QT_TR_NOOP("Photography Linear Response"),
    scanner: QT_TR_NOOP("Scanner"),
    grayscale: QT_TR_NOOP("Grayscale")
}

function profileTypeList(values) {
    return {
        label: qsTr("PROFILE TYPE"),
        infoTitle: qsTr("Profile Type"),
        info: qsTr("Profiles are optimized for art reproduction, photography or for scanning originals."),
        rows: values.map(function (v) { return row(qsTr(v), v) })
    }
}

var cbprofileType = profileTypeList([profileTypes.artRepro, profileTypes.photography, profileTypes.scanner])
var cbprofileTypeCamera = profileTypeList([profileTypes.artRepro, profileTypes.reproPlus, profileTypes.photography])
var cbprofileTypeC1 = profileTypeList([profileTypes.photographyLinear])
var cbprofileTypeICC = profileTypeList([profileTypes.artRepro, profileTypes.photography, profileTypes.scanner,
                                        profileTypes.grayscale])

var cbexposureOffset = {
    label: qsTr("EXPOSURE OFFSET"),
    infoTitle: qsTr("Exposure Offset"),
    info: qsTr("Increase the exposure by a multiple of half stops."),
    rows: [row(qsTr("None") + " ", "None"), row(shownHalf(0.5), "0.5"), row("1", "1"), row(shownHalf(1.5), "1.5"),
           row("2", "2")]
}

var cbshading = {
    label: qsTr("SHADING"), infoTitle: qsTr("Shading"), info: qsTr("TODO:info"),
    rows: [row(qsTr("On"), "On"), row(qsTr("Off"), "Off")]
}

var cbbatchMode = {
    label: qsTr("BATCH MODE"), infoTitle: qsTr("Batch Mode"), info: qsTr("TODO:info"),
    rows: [row(qsTr("On"), "On"), row(qsTr("Off"), "Off")]
}

var cbprofileOptimization = {
    label: qsTr("PROFILE OPTIMIZATION"),
    infoTitle: qsTr("Profile Optimization"),
    info: qsTr("Color error is defined in ∆E. ∆E2000L is the newest formula."),
    rows: valueRows(["ΔE 76", "ΔE 94", "ΔE 2000", "ΔE 2000L"])
}

var cbwhitePoint = {
    label: qsTr("WHITE POINT/EXP.COMP"),
    infoTitle: qsTr("White Point"),
    info: qsTr("Auto Exposure will make the identical profile from different exposures."),
    rows: [row(qsTr("None"), "None"), row(qsTr("Auto Exposure"), "Auto Exposure")]
}

var cbconnectionSpace = {
    label: qsTr("CONNECTION SPACE"),
    infoTitle: qsTr("Connection Space"),
    info: qsTr("Choose Lab space if you want to use the Color Editor in Capture One. Otherwise XYZ space yields "
               + "more precision."),
    rows: valueRows(["XYZ", "Lab"])
}

var cbgrayWeight = {
    label: qsTr("GRAY WEIGHT"), infoTitle: qsTr("Gray Weight"), info: qsTr("TODO:info"),
    rows: [row(qsTr("Auto"), "Auto"), row(qsTr("More"), "More"), row(qsTr("Much More"), "Much More")]
}

var cbqualityControl = {
    label: qsTr("QUALITY CONTROL"), infoTitle: qsTr("Quality Control"), info: qsTr("TODO:info"),
    rows: [row("FADGI", "FADGI"), row("Metamorfoze", "Metamorfoze"), row(qsTr("Default"), "Default")]
}

var cbobserver = {
    label: qsTr("OBSERVER"),
    infoTitle: qsTr("Observer"),
    info: qsTr("The ten degree observer is used for looking at large color areas."),
    rows: [row(qsTr("2-Degree"), "2-Degree"), row(qsTr("10-Degree"), "10-Degree")]
}

var optionLists = {
    cbcameraIlluminant: cbcameraIlluminant,
    cbICCIlluminant: cbICCIlluminant,
    cbilluminants_standard: cbilluminants_standard,
    cbilluminants_fluorecent: cbilluminants_fluorecent,
    cbilluminants_custom: cbilluminants_custom,
    cbprofileType: cbprofileType,
    cbprofileTypeCamera: cbprofileTypeCamera,
    cbprofileTypeC1: cbprofileTypeC1,
    cbprofileTypeICC: cbprofileTypeICC,
    cbexposureOffset: cbexposureOffset,
    cbshading: cbshading,
    cbbatchMode: cbbatchMode,
    cbprofileOptimization: cbprofileOptimization,
    cbwhitePoint: cbwhitePoint,
    cbconnectionSpace: cbconnectionSpace,
    cbgrayWeight: cbgrayWeight,
    cbqualityControl: cbqualityControl,
    cbobserver: cbobserver
}

// The option list of that name ("cb" and the setting's name), or null.
function getListFromName(listName) {
    return optionLists.hasOwnProperty(listName) ? optionLists[listName] : null
}

// The label of the first row with that value; the value itself when the list
// or the row is unknown.
function getLabelFromValue(listName, value) {
    var list = getListFromName(listName)
    if (list === null)
        return value
    for (var i = 0; i < list.rows.length; ++i) {
        if (list.rows[i].value === value)
            return list.rows[i].label
    }
    return value
}

// msg: { model, listName } in; longest, defaultValue, listOffset, title,
// infoTitle and info out.
function initStaticListModel(msg) {
    if (msg.listName === "cbilluminants_custom") {
        initDynamicListModel(OstrelQt.getCustomIlluminants(), msg)
        return
    }
    var list = getListFromName(msg.listName)
    if (list !== null)
        initListModelWithObject(msg, list)
}

// One row per "|"-separated name; an empty text gives one empty row.
function initDynamicListModel(listStr, msg) {
    initListModelWithObject(msg, { label: "", infoTitle: "", info: "", rows: valueRows(String(listStr).split("|")) })
}

function initListModelWithObject(msg, list) {
    var longest = 4
    var defaultValue = ""
    var haveDefault = false
    msg.model.clear()
    for (var i = 0; i < list.rows.length; ++i) {
        var r = list.rows[i]
        msg.model.append({ label: r.label, value: r.value, child: r.child, selected: false })
        longest = Math.max(longest, r.label.length, r.value.length)
        if (!haveDefault && r.child !== "") {
            defaultValue = r.value !== "" ? r.value : r.label
            haveDefault = true
        }
    }
    var count = list.rows.length
    msg.longest = longest
    msg.defaultValue = defaultValue
    msg.listOffset = count > 3 ? 2 : (count === 1 ? 0 : 1)
    msg.title = list.label
    msg.infoTitle = list.infoTitle
    msg.info = list.info
}
