import QtQuick 2.3
import QtQuick.XmlListModel 2.0
import "qrc:/qml/script.js" as Script
import "../misc"
import "../bottom"
import "../job"

// The target selection of the job editor: the available targets, selected
// into the current job by a click, and the job's expert settings page.
Rectangle {
    id: page
    objectName: "selectTargets"

    property bool hideMain: false
    property var currentItem: null

    color: "#EDF1F2"

    function show() {
        hideMain = false
        expertPage.visible = false
        visible = true
        update()
        var first = allTargets.firstSelectedIndex === undefined ? 0 : allTargets.firstSelectedIndex
        console.log("FIRST INDEX=" + first)
        targetList.positionViewAtIndex(first, ListView.Beginning)
    }

    function hide() {
        visible = false
        targetsModel.xml = ""
    }

    function update() {
        targetsModel.xml = allTargets.xml === undefined ? "" : allTargets.xml
    }

    function backClicked() {
        if (typeof OstrelQt.reloadJob === "function")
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

    function saveAndNewClicked() {
        currentJob.name = saveAlert.nameText
        Script.saveCurrentJob(true, true, "new", null)
    }

    function saveAndStartClicked() {
        currentJob.name = saveAlert.nameText
        Script.saveCurrentJob(true, true, "front", null)
    }

    // The expert page's BACK returns here.
    function expertBack() {
        hideMain = false
        Script.goSelectTargets()
    }

    Connections {
        target: OstrelQt
        function onTargetSelectionCompleted() { page.update() }
    }

    XmlListModel {
        id: targetsModel
        query: "/targets/target"
        XmlRole { name: "_name"; query: "name/string()" }
        XmlRole { name: "_model"; query: "model/string()" }
        XmlRole { name: "_reference"; query: "referenceName/string()" }
        XmlRole { name: "_targetIcon"; query: "targetIcon/string()" }
        XmlRole { name: "_isSelected"; query: "boolean(@selected)" }
        XmlRole { name: "_patches"; query: "patches/string()" }
        XmlRole { name: "_manufacturer"; query: "manufacturer/string()" }
    }

    ListView {
        id: targetList
        objectName: "targetList"
        visible: !page.hideMain
        anchors { fill: parent; bottomMargin: bottomBar.height }
        clip: true
        model: targetsModel
        delegate: Item {
            width: targetList.width
            height: props.u180
            TargetIcon {
                id: rowIcon
                x: props.u30
                icon_w: props.u150
                icon_h: props.u100
                m: props.u20
                ticon: _targetIcon
            }
            Column {
                anchors { left: rowIcon.right; leftMargin: props.u30; verticalCenter: parent.verticalCenter }
                spacing: props.u5
                LabelDesc { text: qsTr("MANUFACTURER") }
                LabelContent { text: _manufacturer }
                LabelDesc { text: qsTr("MODEL") }
                LabelContent { text: _model }
            }
            Column {
                x: parent.width / 2
                anchors.verticalCenter: parent.verticalCenter
                spacing: props.u5
                LabelDesc { text: qsTr("DEFAULT REFERENCE") }
                LabelContent { text: _reference; width: props.u300 }
                LabelDesc { text: qsTr("PATCHES") }
                LabelContent { text: _patches }
            }
            Rectangle {
                anchors { right: parent.right; rightMargin: props.u60; verticalCenter: parent.verticalCenter }
                width: props.u35
                height: props.u35
                radius: width / 2
                color: _isSelected ? "#7C9766" : "#CBD1D7"
                Image { anchors.centerIn: parent; source: "qrc:/assets/check_white.png"; visible: _isSelected }
            }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                          leftMargin: props.u30; rightMargin: props.u30 }
                height: 1
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (_isSelected)
                        OstrelQt.targetUnselected(_name)
                    else
                        OstrelQt.targetSelected(_name)
                    page.update()
                }
            }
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

    AlertSaveJob {
        id: saveAlert
        objectName: "selectTargetsSaveAlert"
        superItem: page
        saveOnly: true
    }
}
