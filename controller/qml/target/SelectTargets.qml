import QtQuick 2.3
import QtQuick.XmlListModel 2.0
import "qrc:/qml/script.js" as Script
import "../misc"
import "../bottom"
import "../job"

// The target selection of the job editor: every available target, put into
// the current job (several instances of one chart too) by a click, with its
// reference file; and the job's expert settings page.
Rectangle {
    id: page
    objectName: "selectTargets"

    property bool hideMain: false
    property var currentItem: null
    // Row to scroll to once the model has read the XML.
    property int pendingFirstIndex: -1
    // The row at the list's top, and how far it was scrolled past, when new XML
    // came (a chart chosen or its reference changed): the list stands there
    // again once the model has read it.
    property int pendingTopIndex: -1
    property real pendingTopOffset: 0

    color: "#EDF1F2"

    function show() {
        hideMain = false
        expertPage.visible = false
        visible = true
        update()
        var first = allTargets.firstSelectedIndex === undefined ? 0 : allTargets.firstSelectedIndex
        console.log("FIRST INDEX=" + first)
        pendingFirstIndex = first
        scrollToFirst()
    }

    // The model reads its XML asynchronously: the rows may not exist yet.
    function scrollToFirst() {
        if (targetsModel.status !== XmlListModel.Ready || targetsModel.count === 0)
            return
        if (pendingFirstIndex >= 0) {
            targetList.positionViewAtIndex(Math.min(pendingFirstIndex, targetsModel.count - 1), ListView.Beginning)
            pendingFirstIndex = -1
        } else if (pendingTopIndex >= 0) {
            targetList.positionViewAtIndex(Math.min(pendingTopIndex, targetsModel.count - 1), ListView.Beginning)
            if (!targetList.atYEnd)
                targetList.contentY += pendingTopOffset
        }
        pendingTopIndex = -1
    }

    // Hiding ends the model's binding: every content change goes through update().
    function hide() {
        visible = false
        targetsModel.xml = ""
    }

    // The shell hides pages by their visibility: the list is emptied all the same,
    // so that the marks shown on the next opening come from the controller.
    onVisibleChanged: {
        if (!visible)
            targetsModel.xml = ""
    }

    function update() {
        var xml = allTargets.xml === undefined ? "" : allTargets.xml
        if (targetsModel.xml !== xml) {
            pendingTopIndex = targetList.indexAt(targetList.width / 2, targetList.contentY + 1)
            var top = targetList.itemAt(targetList.width / 2, targetList.contentY + 1)
            pendingTopOffset = top ? targetList.contentY - top.y : 0
            targetsModel.xml = xml
        }
    }

    // A click on an unselected element or on the adding half of a selected one.
    function beingSelected(element) {
        currentItem = element
        if (currentJob.targetCount === 1)
            multiTargetAlert.visible = true
        else
            selectCurrentItem()
    }

    // A click on the removing half of a selected element.
    function beingUnselected(element) {
        currentItem = element
        unselectCurrentItem()
    }

    function selectCurrentItem() {
        if (!currentItem)
            return
        currentItem.isSelected = true
        OstrelQt.targetSelected(currentItem.name)
    }

    function unselectCurrentItem() {
        if (!currentItem)
            return
        var name = currentItem.name
        currentItem.isSelected = OstrelQt.targetMultiplicity(name) > 1
        OstrelQt.targetUnselected(name)
    }

    // The multi-target alert's CONTINUE.
    function continueClicked() {
        selectCurrentItem()
        multiTargetAlert.visible = false
    }

    // Bottom bar.
    function backClicked() {
        OstrelQt.reloadJob(currentJob.name)
        Script.goManageJobs()
    }

    function expertClicked() {
        Script.setMainTitle("  " + currentJob.name + " - " + qsTr("Expert Mode - Define your Custom Information"), false)
        hideMain = true
        expertPage.show()
    }

    function saveJobClicked() {
        saveAlert.nameText = currentJob.name
        saveAlert.show()
        saveAlert.selectName()
    }

    // The save alert's two confirmations.
    function saveAndStartClicked() {
        currentJob.name = saveAlert.nameText
        Script.saveCurrentJob(true, true, "front", null)
    }

    function saveAndNewClicked() {
        currentJob.name = saveAlert.nameText
        Script.saveCurrentJob(true, true, "new", null)
    }

    // The expert page's BACK.
    function expertBack() {
        hideMain = false
        Script.goSelectTargets()
    }

    Connections {
        target: OstrelQt
        function onTargetSelectionCompleted() {
            page.update()
        }
    }

    XmlListModel {
        id: targetsModel
        query: "/targets/target"
        onStatusChanged: page.scrollToFirst()
        XmlRole { name: "_name"; query: "name/string()" }
        XmlRole { name: "_model"; query: "model/string()" }
        XmlRole { name: "_reference"; query: "referenceName/string()" }
        XmlRole { name: "_referenceFolder"; query: "referenceFolder/string()" }
        XmlRole { name: "_defaultReference"; query: "defaultReference/string()" }
        XmlRole { name: "_profileType"; query: "profileType/string()" }
        XmlRole { name: "_calculationSet"; query: "calculationSet/string()" }
        XmlRole { name: "_qcSet"; query: "qcSet/string()" }
        XmlRole { name: "_targetIcon"; query: "targetIcon/string()" }
        XmlRole { name: "_isSelected"; query: "boolean(@selected)" }
        XmlRole { name: "_patches"; query: "patches/string()" }
        XmlRole { name: "_manufacturer"; query: "manufacturer/string()" }
        XmlRole { name: "_columns"; query: "columns/string()" }
        XmlRole { name: "_rows"; query: "rows/string()" }
    }

    ListView {
        id: targetList
        objectName: "targetList"
        visible: !page.hideMain
        anchors { fill: parent; bottomMargin: bottomBar.height }
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: targetsModel
        delegate: TargetElement {
            width: targetList.width
            superItem: page
            name: _name
            model: _model
            icon: _targetIcon
            manufacturer: _manufacturer
            reference: _reference
            referenceFolder: _referenceFolder
            defaultReference: _defaultReference !== "false"
            patches: _patches
            columns: _columns
            rows: _rows
            isSelected: _isSelected
        }
    }

    ScrollBar {
        flickable: targetList
        visible: !page.hideMain && targetList.contentHeight > targetList.height
    }

    BottomBarTarget {
        id: bottomBar
        visible: !page.hideMain
        parentItem: page
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }

    JobSettings {
        id: expertPage
        objectName: "jobSettings"
        anchors.fill: parent
        visible: false
        backItem: page
    }

    AlertMultiTarget {
        id: multiTargetAlert
        objectName: "multiTargetAlert"
        z: 100
        superItem: page
    }

    AlertSaveJob {
        id: saveAlert
        objectName: "selectTargetsSaveAlert"
        z: 100
        superItem: page
        saveOnly: false
    }
}
