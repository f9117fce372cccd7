import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"
import "../bottom"

// The expert settings page of a job with its set bar; in processMode the
// temporary settings of the profiling page. backItem (the page that opened
// it) hears expertBack() on BACK.
Rectangle {
    id: page

    property bool processMode: false
    property var backItem: null
    property string selectedSet: ""
    property bool showInfo: false

    color: processMode ? "#E6ECEE" : "#EDF1F2"

    function show() {
        showInfo = false
        setBar.init(currentJob.expertSetName === undefined ? "" : currentJob.expertSetName)
        setJustSelected(setBar.lastSelectedSet)
        expertMode.init()
        visible = true
    }

    // Shows the custom information in place of the settings (and back).
    function switchView() {
        showInfo = !showInfo
        if (showInfo)
            addInfo.show()
    }

    function setExists(name) {
        var list = allSets.list === undefined ? "" : allSets.list
        return name !== "" && list.split("|").indexOf(name) >= 0
    }

    // The set bar: name typed or set chosen.
    function setJustSelected(name) {
        selectedSet = name
        setBar.settingSelected = setExists(name)
    }

    function saveSetClicked() {
        var name = selectedSet.replace(/ \(\*\)$/, "")
        saveSetAlert.nameText = name !== "" ? name : qsTr("MY SET")
        saveSetAlert.visible = true
        saveSetAlert.selectName()
    }

    function duplicateSetClicked() {
        duplicateSetAlert.nameText = selectedSet + " " + qsTr("Copy")
        duplicateSetAlert.visible = true
        duplicateSetAlert.selectName()
    }

    function deleteSetClicked() {
        if (!setBar.settingSelected)
            return
        deleteSetAlert.titleText = qsTr("DELETE CURRENT SET")
        deleteSetAlert.visible = true
    }

    function backClicked() {
        visible = false
        if (backItem)
            backItem.expertBack()
    }

    function saveJobClicked() {
        saveJobAlert.nameText = currentJob.name
        saveJobAlert.show()
        saveJobAlert.selectName()
    }

    // The dialogs' handlers.
    QtObject {
        id: setHandler
        property string pendingName: ""
        // The name asked about is a duplicate's, not a save's.
        property bool pendingDuplicate: false
        // Whether the name dialog is done: a refused name stays in it to be mended.
        function saveSet(name) {
            if (OstrelQt.doesSetExist(name)) {
                pendingName = name
                pendingDuplicate = false
                setExistsAlert.visible = true
                return true
            }
            // Not saved: the controller's alert says why; the bar stays as it was.
            if (OstrelQt.saveSet(name) === false)
                return false
            setBar.init(name)
            page.setJustSelected(name)
            return true
        }
        // RENAME: back to the name entry.
        function onCancel() {
            var entry = pendingDuplicate ? duplicateSetAlert : saveSetAlert
            entry.nameText = pendingName
            entry.visible = true
            entry.selectName()
        }
        // OVERWRITE.
        function onOK() {
            if (pendingDuplicate) {
                OstrelQt.duplicateSet(page.selectedSet, pendingName)
                return
            }
            if (OstrelQt.saveSet(pendingName) === false)
                return
            setBar.init(pendingName)
            page.setJustSelected(pendingName)
        }
        // A set of that name is replaced only when the user says so; as saveSet.
        function duplicateSet(newName) {
            if (OstrelQt.doesSetExist(newName)) {
                pendingName = newName
                pendingDuplicate = true
                setExistsAlert.visible = true
                return true
            }
            return OstrelQt.duplicateSet(page.selectedSet, newName)
        }
        function deleteSet() {
            OstrelQt.deleteSet(page.selectedSet)
            setBar.init("")
            page.setJustSelected("")
        }
    }

    QtObject {
        id: saveJobHandler
        function saveAndNewClicked() {
            currentJob.name = saveJobAlert.nameText
            Script.saveCurrentJob(true, true, "new", null)
        }
        function saveAndStartClicked() {
            currentJob.name = saveJobAlert.nameText
            Script.saveCurrentJob(true, true, "front", null)
        }
    }

    ExpertModeBar {
        id: setBar
        objectName: "expertModeBar"
        visible: !page.processMode
        width: page.width
        rootItem: page
        processMode: page.processMode
    }

    JobExpertMode {
        id: expertMode
        objectName: "jobExpertMode"
        visible: !page.showInfo
        processMode: page.processMode
        setBar: setBar
        anchors { top: page.processMode ? page.top : setBar.bottom; left: parent.left; right: parent.right
                  bottom: bottomBar.top }
    }

    JobExpertAddInfo {
        id: addInfo
        visible: page.showInfo
        anchors { top: setBar.bottom; left: parent.left; right: parent.right; bottom: bottomBar.top }
    }

    BottomBarExpertMode {
        id: bottomBar
        visible: !page.processMode
        height: page.processMode ? 0 : props.u75
        parentItem: page
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }

    AlertSaveSet {
        id: saveSetAlert
        objectName: "saveSetAlert"
        superItem: setHandler
    }
    AlertOKCancel {
        id: setExistsAlert
        objectName: "setExistsAlert"
        superItem: setHandler
        titleText: setHandler.pendingDuplicate ? qsTr("DUPLICATE SET") : qsTr("SAVE SET")
        messageText: qsTr("A set with the same name already exists!")
        cancelText: qsTr("RENAME")
        okText: qsTr("OVERWRITE")
    }
    AlertDuplicateSet {
        id: duplicateSetAlert
        objectName: "duplicateSetAlert"
        superItem: setHandler
    }
    AlertDeleteSet {
        id: deleteSetAlert
        superItem: setHandler
    }
    AlertSaveJob {
        id: saveJobAlert
        objectName: "jobSettingsSaveAlert"
        superItem: saveJobHandler
        saveOnly: true
    }
}
