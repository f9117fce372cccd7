import QtQuick 2.3
import QtQuick.Controls 1.2
import "../misc"

// Bottom bar of the grid mode: BACK, the profile name with its output tag,
// and NEXT or START PROFILING.
Rectangle {
    id: bar

    // The workbench page (back, expert step, start).
    property var gridPage: null
    // The expert-settings step is still to be shown before profiling.
    property bool expertEnabled: false
    // The selector of the grid top bar.
    property var targetsSelector: null
    property bool shotAreaVisible: true

    readonly property string prefix: currentJob.profileNamePrefix === undefined ? "" : currentJob.profileNamePrefix
    readonly property bool onLastTarget: targetsSelector === null
                                         || targetsSelector.currentSelectedTarget + 1 >= targetsSelector.targetCount
    readonly property bool showsNext: expertEnabled || !onLastTarget

    color: "#F0F0F0"

    function backClicked() {
        // On the expert step BACK leaves the step, whichever target is selected.
        if (gridPage && gridPage.settingsShown)
            gridPage.back()
        else if (targetsSelector && !targetsSelector.isFirstTargetSelected())
            targetsSelector.selectPreviousTarget()
        else if (gridPage)
            gridPage.back()
    }

    function startClicked() {
        if (targetsSelector && !targetsSelector.isLastTargetSelected()) {
            targetsSelector.selectNextTarget()
            return
        }
        if (expertEnabled) {
            gridPage.showExpertStep()
            return
        }
        if (OstrelQt.doesProfileExist(prefix + nameField.text))
            saveProfileAlert.visible = true
        else
            gridPage.startProfiling()
    }

    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: "#E0E0E0" }

    BasicButton {
        id: backButton
        objectName: "gridBackButton"
        anchors { left: parent.left; leftMargin: props.u30; verticalCenter: parent.verticalCenter }
        label: qsTr("BACK")
        icon: "qrc:/assets/back-arrow.png"
        iconLeft: true
        function onClicked() {
            bar.backClicked()
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: props.u15

        LabelDesc {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("PROFILE NAME")
        }

        Rectangle {
            id: nameBox
            anchors.verticalCenter: parent.verticalCenter
            width: bar.prefix !== "" ? props.u250 + prefixText.implicitWidth : props.u400
            height: props.u40
            radius: props.u20
            color: "#E0E0E0"
            Text {
                id: prefixText
                objectName: "profileNamePrefix"
                x: props.u20
                anchors.verticalCenter: parent.verticalCenter
                text: bar.prefix
                color: "#5F5F5F"
                font.family: robotoBold.name
                font.bold: true
                font.pixelSize: props.FT_16
            }
            TextInput {
                id: nameField
                objectName: "profileNameField"
                // Hidden with its page or dialog, the field gives up the focus: its
                // cursor would blink on unseen and keep the window drawing.
                onVisibleChanged: if (!visible) focus = false
                anchors { left: prefixText.right; right: parent.right; rightMargin: props.u20
                          verticalCenter: parent.verticalCenter }
                text: currentJob.profileName === undefined ? "" : currentJob.profileName
                color: "#1C1F27"
                clip: true
                selectByMouse: true
                font.family: robotoBold.name
                font.bold: true
                font.pixelSize: props.FT_16
                // Characters a file name may not hold cannot be typed.
                validator: RegExpValidator { regExp: /[^\\\/:*?"<>|]*/ }
                // The controller's own updates of the name come back unchanged.
                onTextChanged: {
                    if (text !== currentJob.profileName)
                        OstrelQt.setProfileName(bar.prefix + text, bar.prefix.length)
                }
            }
        }

        Text {
            objectName: "profileNameTag"
            anchors.verticalCenter: parent.verticalCenter
            text: currentJob.profileNameTag === undefined ? "" : currentJob.profileNameTag
            color: "#5F5F5F"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_16
        }
    }

    BasicButton {
        id: startButton
        objectName: "startProfilingButton"
        anchors { right: parent.right; rightMargin: props.u30; verticalCenter: parent.verticalCenter }
        label: bar.showsNext ? qsTr("NEXT") : qsTr("START PROFILING")
        icon: "qrc:/assets/next_arrow.png"
        buttonColor: "#7CBF6F"
        function onClicked() {
            bar.startClicked()
        }
    }

    // Ctrl and + or - zoom while the shot is shown.
    Action {
        shortcut: StandardKey.ZoomIn
        enabled: bar.visible && bar.shotAreaVisible
        onTriggered: bar.gridPage.clientTarget.zoomIn()
    }
    Action {
        shortcut: StandardKey.ZoomOut
        enabled: bar.visible && bar.shotAreaVisible
        onTriggered: bar.gridPage.clientTarget.zoomOut()
    }

    AlertOKCancel {
        id: saveProfileAlert
        objectName: "saveProfileAlert"
        parent: bar.gridPage
        z: 100
        titleText: qsTr("SAVE PROFILE")
        messageText: qsTr("A profile with the same name already exists!")
        cancelText: qsTr("RENAME")
        okText: qsTr("OVERWRITE")
        superItem: QtObject {
            function onCancel() {
            }
            function onOK() {
                bar.gridPage.startProfiling()
            }
        }
    }
}
