import QtQuick 2.3
import QtQuick.Window 2.2
import QtQml.Models 2.1
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import QtGraphicalEffects 1.0
import QtQuick.XmlListModel 2.0
import "qrc:/qml/script.js" as Script
import "misc"
import "intro"
import "job"
import "target"
import "profile"

// The main window: the toolbar, every page (one shown at a time through the
// navigation functions of script.js) and the dialogs of the save flow.
ApplicationWindow {
    id: mainRect
    objectName: "mainWindow"

    property bool isLocked: false
    readonly property bool qmlMenuShown: OstrelQt.isQMLMenuEnabled()
    property int mb_add: qmlMenuShown ? 20 : 0
    property real usableHeight: height - mb_add
    property alias mainTitle: mainBar.title
    // The name of the job being edited, as the controller last made it
    // current: a save that does not happen gives it back to currentJob.name.
    property string editedJobName: ""

    title: "OstrelRAW"
    visible: true
    width: props.u1200
    height: props.u800
    minimumWidth: props.u1200
    minimumHeight: props.u800
    // Locked, the window keeps its smallest size (the intro is laid out for it).
    maximumWidth: isLocked ? minimumWidth : 16777215
    maximumHeight: isLocked ? minimumHeight : 16777215
    color: "#E3E7EC"

    function setFixedWindowMode(fixed) {
        isLocked = fixed
        if (fixed) {
            width = minimumWidth
            height = minimumHeight
        }
    }

    // The page the intro was shown over, with its title and view button: the
    // intro switched off goes back to it (Script.leaveIntro).
    property var pageBeforeIntro: null
    property string titleBeforeIntro: ""
    property string magStateBeforeIntro: ""

    // Also the handler of the controller's setShowIntroMessage.
    function setShowIntro(show) {
        OstrelQt.setEnabledIntro(show)
        showIntroItem.checked = show
        if (show) {
            Script.rememberPageBeforeIntro()
            Script.goIntroPage(0)
            mainBar.reset()
        } else if (intro.visible || introPage.visible) {
            Script.leaveIntro()
        }
    }

    Connections {
        target: OstrelQt
        function onSetShowIntroMessage(show) { mainRect.setShowIntro(show) }
        function onCurrentJobNameChanged() { mainRect.editedJobName = currentJob.name }
        // A shot not taken or not loaded: said over whatever page is shown.
        function onShotRefused(title, message) {
            alertGeneric.titleText = title
            alertGeneric.messageText = message
            alertGeneric.visible = true
        }
        // The desktop opened nothing: the path is shown over whatever page is up.
        function onFileNotOpened(path) { alertNotOpened.show(path) }
    }

    // Job and template files that cannot be read are left out of the lists, a
    // settings file that cannot be read is set aside: said once at start.
    Component.onCompleted: {
        var parts = []
        var unread = OstrelQt.unreadableJobFiles()
        var others = OstrelQt.unreadableTemplateAndSetFiles()
        if (unread !== "")
            parts.push(qsTr("These job files cannot be read and are left out; they are kept as they are: %1")
                       .arg(unread))
        if (others !== "")
            parts.push(qsTr("These template and set files cannot be read and are left out; they are kept as they "
                            + "are: %1").arg(others))
        var aside = OstrelQt.settingsFilesSetAside()
        if (aside !== "")
            parts.push(qsTr("The settings file %1 is not a regular file or is far too large: it was set aside and "
                            + "the default settings are used.").arg(aside))
        if (parts.length === 0)
            return
        alertGeneric.titleText = parts.length === 1 && unread !== "" ? qsTr("Job Files Not Read")
                                                                     : qsTr("Files Not Read")
        alertGeneric.messageText = parts.join("\n\n")
        alertGeneric.visible = true
    }

    FontLoader { id: robotoBold; source: "qrc:/assets/fonts/Roboto-Bold.ttf" }
    FontLoader { id: robotoMedium; source: "qrc:/assets/fonts/Roboto-Medium.ttf" }
    FontLoader { id: robotoLight; source: "qrc:/assets/fonts/Roboto-Light.ttf" }
    FontLoader { id: robotoRegular; source: "qrc:/assets/fonts/Roboto-Regular.ttf" }

    // The menu in the window: most Linux desktops show no global menu bar.
    menuBar: qmlMenuShown ? qmlMenu : null
    MenuBar {
        id: qmlMenu
        Menu {
            title: "OstrelRAW"
            MenuItem {
                objectName: "manageJobsMenuItem"
                text: qsTr("Manage Jobs...")
                onTriggered: Script.goManageJobs()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "preferencesMenuItem"
                text: qsTr("Preferences...")
                onTriggered: OstrelQt.menuAction_Preferences()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "quitMenuItem"
                text: qsTr("Quit")
                shortcut: StandardKey.Quit
                onTriggered: Qt.quit()
            }
        }
        Menu {
            title: qsTr("Help")
            MenuItem {
                objectName: "manualMenuItem"
                text: qsTr("OstrelRAW Manual")
                onTriggered: OstrelQt.openPDFManual()
            }
            MenuItem {
                text: qsTr("Search for Updates...")
                onTriggered: OstrelQt.menuAction_CheckForUpdates()
            }
            MenuItem {
                text: qsTr("Support...")
                onTriggered: OstrelQt.menuAction_Support()
            }
            MenuItem {
                id: showIntroItem
                objectName: "showIntroMenuItem"
                text: qsTr("Show Intro")
                checkable: true
                checked: OstrelQt.isIntroEnabled()
                onTriggered: OstrelQt.menuAction_switchIntro()
            }
            MenuItem {
                objectName: "aboutMenuItem"
                text: qsTr("About Korvelmark OstrelRAW")
                onTriggered: OstrelQt.menuAction_About()
            }
        }
    }

    toolBar: ToolBar {
        height: props.u50
        style: ToolBarStyle {
            padding { left: 0; right: 0; top: 0; bottom: 0 }
            background: Rectangle { color: "white" }
        }
        MainToolbar {
            id: mainBar
            anchors.fill: parent
        }
    }

    Intro1 {
        id: intro
        anchors.fill: parent
        visible: OstrelQt.isIntroEnabled()
    }
    IntroPage {
        id: introPage
        anchors.fill: parent
        visible: false
    }
    FrontPage {
        id: frontPage
        anchors.fill: parent
        visible: !OstrelQt.isIntroEnabled()
    }
    JobsSlide {
        id: jobsSlide
        anchors.fill: parent
        visible: false
    }
    ManageJobs {
        id: manageJobs
        anchors.fill: parent
        visible: false
    }
    TargetsOverview {
        id: targetsOverview
        anchors.fill: parent
        visible: false
    }
    SelectTargets {
        id: selectTargets
        anchors.fill: parent
        visible: false
    }
    FilmCurveMissing {
        id: filmCurveMissing
        anchors.fill: parent
        visible: false
    }
    FilmCurveExtraction {
        id: filmCurveExtraction
        anchors.fill: parent
        visible: false
    }
    Profiling {
        id: profilingPage
        anchors.fill: parent
        visible: false
    }
    ProfilingProgress {
        id: profilingProgress
        anchors.fill: parent
        visible: false
    }

    // Saving a job whose name exists: rename or overwrite.
    AlertOKCancel {
        id: alertJobExists
        objectName: "alertJobExists"
        z: 200
        property string nextUI: ""
        property var targetObj: null
        superItem: jobExistsHandler
        titleText: qsTr("SAVE JOB")
        messageText: qsTr("A job with the same name already exists!")
        cancelText: qsTr("RENAME")
        okText: qsTr("OVERWRITE")
    }
    QtObject {
        id: jobExistsHandler
        function onCancel() {
            alertRenameSaveJob.nextUI = alertJobExists.nextUI
            alertRenameSaveJob.targetObj = alertJobExists.targetObj
            alertRenameSaveJob.nameText = currentJob.name
            alertRenameSaveJob.show()
            alertRenameSaveJob.selectName()
        }
        function onOK() {
            Script.saveCurrentJob(false, false, alertJobExists.nextUI, alertJobExists.targetObj)
        }
    }

    // Another name for the job being saved.
    AlertSaveJob {
        id: alertRenameSaveJob
        objectName: "alertRenameSaveJob"
        z: 200
        property string nextUI: ""
        property var targetObj: null
        saveOnly: true
        simplestSave: true
        superItem: renameHandler
        onCancelled: Script.saveStopped()
    }
    QtObject {
        id: renameHandler
        function onOK() {
            alertRenameSaveJob.visible = false
            currentJob.name = alertRenameSaveJob.nameText
            Script.saveCurrentJob(true, true, alertRenameSaveJob.nextUI, alertRenameSaveJob.targetObj)
        }
    }

    AlertGeneric {
        id: alertGeneric
        objectName: "alertGeneric"
        z: 100
    }

    AlertPath {
        id: alertNotOpened
        objectName: "alertNotOpened"
        z: 310
    }

    // The controller's alerts on every page; the profiling pages show their
    // own, whose OK also moves on.
    readonly property bool pageShowsAlerts: !profilingPage.visible && !profilingProgress.visible
    ControllerAlert {
        objectName: "windowWarningAlert"
        z: 300
        kind: "Warning"
        shown: mainRect.pageShowsAlerts
    }
    ControllerAlert {
        objectName: "windowCriticalAlert"
        z: 300
        kind: "Critical"
        shown: mainRect.pageShowsAlerts
    }
    ControllerAlert {
        objectName: "windowInformationAlert"
        z: 300
        kind: "Information"
        shown: mainRect.pageShowsAlerts
    }

    // Tests drive the window through a script named in the environment.
    Loader {
        id: testDriver
        source: typeof qmlTestScript === "string" ? qmlTestScript : ""
    }
}
