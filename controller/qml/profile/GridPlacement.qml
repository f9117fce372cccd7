import QtQuick 2.3
import QtQuick.Controls 1.2
import CppImage 1.0
import "qrc:/qml/script.js" as Script
import "../misc"
import "../job"

// The workbench page: the current shot with its patch grid. In grid mode the
// user places the grid target by target and starts profiling; in quality mode
// (qamode) the shot is shown through the new profile with its statistics.
Rectangle {
    id: gridPage
    objectName: "gridPlacement"

    property bool qamode: false
    // The page that handles "back": the profiling page.
    property var parentItem: null
    property alias shot: clientTarget.shot
    property alias action: clientTarget.action
    property alias clientTarget: clientTarget
    readonly property bool settingsShown: jobSettings.visible

    color: "#E6ECEE"

    function show(qa) {
        visible = true
        profilingArea.visible = true
        jobSettings.visible = false
        qamode = qa
        if (qa)
            qaTopBar.setSliderValue(clientTarget.qaSliderValue)
        else
            gridBottomBar.expertEnabled = !OstrelQt.isExpertModeLocked()
    }

    // The expert-settings step before profiling.
    function showExpertStep() {
        gridBottomBar.expertEnabled = false
        profilingArea.visible = false
        jobSettings.show()
        Script.setMainTitle("  " + qsTr("Save Profile"), false)
    }

    function back() {
        if (jobSettings.visible) {
            show(false)
            Script.setMainTitle("  " + qsTr("Place the Grid"), false)
            OstrelQt.setProfilingStage("Adjust the Mask")
        } else if (parentItem) {
            parentItem.back()
        }
    }

    // The expert page's BACK.
    function expertBack() {
        back()
    }

    function startProfiling() {
        Script.saveCurrentJob(true, false, "profile", clientTarget)
    }

    Connections {
        target: clientTarget
        function onSignalIsLastShotChanged() {
            if (clientTarget.isLastShot) {
                console.log("NO more target....")
                Script.goProfiling(false)
            }
        }
        function onSignalIsFilmCurveMissingChanged() {
            if (clientTarget.isFilmCurveMissing)
                Script.goFilmCurveMissing()
        }
        function onSignalErrorExtractFilmCurveChanged() {
            Script.alertInFilmCurveExtraction(clientTarget.errorExtractFilmCurve)
        }
        // Off the shot (also when a menu or a dialog took the pointer) no patch is pointed at.
        function onSignalPointerOverChanged() {
            if (!clientTarget.pointerOver && qaPatchInfo.visible === true)
                qaPatchInfo.visible = false
        }
    }

    // Top bar: the target selector in grid mode, the quality figures in quality mode.
    Item {
        id: topBar
        z: 50
        width: parent.width
        height: props.u75
        visible: gridPage.qamode || !jobSettings.visible
        GridTopBar {
            id: gridTopBar
            anchors.fill: parent
            visible: !gridPage.qamode
        }
        QaTopBar {
            id: qaTopBar
            anchors.fill: parent
            visible: gridPage.qamode
            clientTarget: clientTarget
        }
        // No chart found in the shot: the grid has to be placed by hand. Shown
        // right of the target cells, so that no grid corner is covered.
        Rectangle {
            id: chartNotFoundNotice
            objectName: "chartNotFoundNotice"
            readonly property real cellsRight: props.u100 + gridTopBar.selector.targetCount * (props.u115 + 1)
            visible: gridTopBar.visible && clientTarget.isChartNotFound === true
            anchors { right: parent.right; rightMargin: props.u20; verticalCenter: parent.verticalCenter }
            width: Math.max(props.u300, Math.min(noticeText.implicitWidth + props.u40,
                                                 parent.width - cellsRight - props.u40))
            height: parent.height - props.u15
            radius: 8
            color: "#FFFFFF"
            border.color: "#D0021B"
            border.width: 2

            Text {
                id: noticeText
                objectName: "chartNotFoundText"
                anchors { fill: parent; leftMargin: props.u20; rightMargin: props.u20 }
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "#1C1F27"
                font.family: robotoMedium.name
                font.pixelSize: props.FT_16
                // Patches that differ as a chart's do but fit no profile: the reference is not this chart's.
                text: clientTarget.patchesUnlikeReference === true
                      ? qsTr("The patches under the grid do not match the chart's reference.") + "\n"
                        + qsTr("Check that the grid sits on the chart and that the reference file belongs to it.")
                      : qsTr("No chart was found in this shot.") + "\n"
                        + qsTr("Place the grid by hand: drag its corners onto the corner patches of the chart.")
            }
        }
    }

    // The tool column and the shot.
    Item {
        id: profilingArea
        y: props.u75
        width: parent.width
        height: parent.height - props.u75 - props.u75

        GridToolBar {
            id: toolBar
            width: props.u100
            height: parent.height
            clientTarget: clientTarget
            state: gridPage.qamode ? "QA" : "GRID"
        }

        Rectangle {
            id: shotArea
            objectName: "shotArea"
            anchors { left: toolBar.right; right: parent.right; top: parent.top; bottom: parent.bottom }
            color: "#3B3E47"
            clip: true

            CppImageWidget {
                id: clientTarget
                objectName: "clientTarget"
                anchors.fill: parent

                function zoomIn() { action = "zoomIn" }
                function zoomOut() { action = "zoomOut" }
                function rotateCCW() { action = "rotateCCW" }
                function rotateCW() { action = "rotateCW" }
                function toggleMaskExtended() { action = "toggleMaskExtended" }
                function enablePickerW() { action = "enablePickerW" }
                function enablePickerRGB() { action = "enablePickerRGB" }
                function toggleGrid() { action = "toggleGrid" }
                function togglePicker() { action = "togglePicker" }
                function startProfiling() { action = "startProfiling" }
                function cancelProfiling() { action = "cancelProfiling" }
                function writeReport() { action = "writeReport" }

                QAPatchInfo {
                    id: patchInfo
                    objectName: "patchInfoCard"
                    clientTarget: clientTarget
                }
                ColorPicker {
                    id: colorPicker
                }
            }
        }
    }

    JobSettings {
        id: jobSettings
        objectName: "profilingJobSettings"
        processMode: true
        visible: false
        backItem: gridPage
        y: topBar.visible ? props.u75 : 0
        width: parent.width
        height: gridBottomBar.y - y
    }

    GridBottomBar {
        id: gridBottomBar
        y: parent.height - props.u75
        width: parent.width
        height: props.u75
        visible: !gridPage.qamode
        gridPage: gridPage
        targetsSelector: gridTopBar.selector
        shotAreaVisible: profilingArea.visible
    }

    QaBottomBar {
        id: qaBottomBar
        y: parent.height - props.u75
        width: parent.width
        height: props.u75
        visible: gridPage.qamode
        gridPage: gridPage
        clientTarget: clientTarget
    }

    // Alerts of the controller and the workbench while this page is shown.
    ControllerAlert {
        objectName: "gridWarningAlert"
        z: 100
        kind: "Warning"
        shown: gridPage.visible
    }
    ControllerAlert {
        objectName: "gridCriticalAlert"
        z: 100
        kind: "Critical"
        shown: gridPage.visible
        onDismissed: {
            OstrelQt.resetRuntime(false, true)
            Script.goFrontPage(false)
        }
    }
    ControllerAlert {
        objectName: "gridInformationAlert"
        z: 100
        kind: "Information"
        shown: gridPage.visible
    }
}
