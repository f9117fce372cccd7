import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"

// Bottom bar of the quality mode: START over, BACK to the grid, the profile
// to compare with, the new profile's name and QUIT.
Rectangle {
    id: bar

    property var gridPage: null
    property var clientTarget: null
    // The delta E check boxes are not offered.
    property bool showCheckboxes: false
    property bool greenDeltaOn: clientTarget ? clientTarget.greenDelta : true
    property bool yellowDeltaOn: clientTarget ? clientTarget.yellowDelta : true
    property bool redDeltaOn: clientTarget ? clientTarget.redDelta : true
    property bool compareCurrentOnly: false

    readonly property string prefix: currentJob.profileNamePrefix === undefined ? "" : currentJob.profileNamePrefix
    readonly property string name: currentJob.profileName === undefined ? "" : currentJob.profileName
    readonly property string compareName: currentJob.compareProfileName === undefined ? "" : currentJob.compareProfileName

    color: "#F0F0F0"

    function backClicked() {
        console.log("back from profiling")
        OstrelQt.resetRuntime(true, false)
        gridPage.show(false)
        if (!OstrelQt.isExpertModeLocked()) {
            gridPage.showExpertStep()
        } else {
            Script.setMainTitle("  " + qsTr("Place the Grid"), false)
            OstrelQt.setProfilingStage("Adjust the Mask")
        }
    }

    // The compare list's choice.
    function valueChanged(value) {
        OstrelQt.selectedProfileCompareChanged(value)
    }

    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: "#E0E0E0" }

    Row {
        id: leftButtons
        anchors { left: parent.left; leftMargin: props.u30; verticalCenter: parent.verticalCenter }
        spacing: props.u15
        BasicButton {
            objectName: "qaStartButton"
            label: qsTr("START")
            icon: "qrc:/assets/begin-arrow.png"
            iconLeft: true
            function onClicked() {
                OstrelQt.resetRuntime(false, true)
                Script.goFrontPage(false)
            }
        }
        BasicButton {
            objectName: "qaBackButton"
            label: qsTr("BACK")
            icon: "qrc:/assets/back-arrow.png"
            iconLeft: true
            function onClicked() {
                bar.backClicked()
            }
        }
    }

    Row {
        id: blocks
        anchors { left: leftButtons.right; leftMargin: props.u30; right: quitButton.left; rightMargin: props.u30
                  verticalCenter: parent.verticalCenter }
        spacing: props.u30

        Row {
            visible: bar.showCheckboxes
            anchors.verticalCenter: parent.verticalCenter
            spacing: props.u10
            LabelDesc {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("DELTA-E QUALITY CHECK")
            }
            QaCheckbox {
                anchors.verticalCenter: parent.verticalCenter
                icon: "qrc:/assets/icon-bg-green.png"
                checked: bar.greenDeltaOn
                onToggled: bar.clientTarget.greenDelta = checked
            }
            QaCheckbox {
                anchors.verticalCenter: parent.verticalCenter
                icon: "qrc:/assets/icon-bg-yellow.png"
                checked: bar.yellowDeltaOn
                onToggled: bar.clientTarget.yellowDelta = checked
            }
            QaCheckbox {
                anchors.verticalCenter: parent.verticalCenter
                icon: "qrc:/assets/icon-bg-red.png"
                checked: bar.redDeltaOn
                onToggled: bar.clientTarget.redDelta = checked
            }
        }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: props.u10
            // Beside the box, under the caption.
            QaCheckbox {
                id: compareCheckbox
                objectName: "compareCheckbox"
                anchors { top: parent.top; topMargin: compareCombo.selectionArea.y
                          + (compareCombo.comboHeight - height) / 2 }
                icon: "qrc:/assets/icon-bg-black.png"
                white: true
                checked: bar.compareCurrentOnly
                onToggled: {
                    bar.compareCurrentOnly = checked
                    OstrelQt.setCompareProfileActiveChecked(checked)
                }
            }
            ComboBoxLock {
                id: compareCombo
                objectName: "compareCombo"
                anchors.verticalCenter: parent.verticalCenter
                superItem: bar
                title: qsTr("COMPARE PROFILE")
                // The caption above the box, as the profile name's: the box keeps the bar's room for the names.
                horizontal: false
                upPopup: true
                lockEnabled: false
                infoEnabled: false
                comboHeight: props.u30
                comboSelectorWidth: props.u40
                // The room the profile name leaves: names of one camera differ at their ends.
                comboSelectionWidth: Math.max(props.u200, blocks.width - nameBlock.width - blocks.spacing
                                              - compareCheckbox.width - props.u10 - titleSpace - comboSelectorWidth)
                listFitsBox: true
                textElide: Text.ElideRight
                dynamicDataProvider: allProfiles.list === undefined ? "" : allProfiles.list
                // The box shows the controller's choice, an entry of this job's list: a choice
                // goes there and comes back, so the binding is never replaced.
                keepSelectionClear: true
                currentSelection: bar.compareName
            }
        }

        Row {
            id: nameBlock
            anchors.verticalCenter: parent.verticalCenter
            spacing: props.u10
            BasicButton {
                objectName: "showInFinderButton"
                anchors.verticalCenter: parent.verticalCenter
                isCircle: true
                buttonColor: "#E0E0E0"
                icon: "qrc:/assets/icon-show-in-finder.png"
                function onClicked() {
                    OstrelQt.showProfileInFinder(bar.prefix + bar.name)
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                LabelDesc {
                    text: qsTr("PROFILE NAME")
                }
                LabelContent {
                    objectName: "qaProfileName"
                    width: Math.min(implicitWidth, props.u250)
                    text: bar.prefix + bar.name
                    font.pixelSize: props.FT_14
                }
            }
        }
    }

    BasicButton {
        id: quitButton
        objectName: "qaQuitButton"
        anchors { right: parent.right; rightMargin: props.u30; verticalCenter: parent.verticalCenter }
        label: qsTr("QUIT")
        icon: "qrc:/assets/icon-quit.png"
        function onClicked() {
            Qt.quit()
        }
    }
}
