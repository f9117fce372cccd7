import QtQuick 2.3
import CppImage 1.0
import "qrc:/qml/script.js" as Script
import "../misc"

// The workbench page: the current job's shot with its patch grid, in grid
// placement or in quality control (qamode).
Rectangle {
    id: page
    objectName: "profilingPage"

    property bool qamode: false
    property alias shot: workbench.shot
    property alias action: workbench.action
    property alias clientTarget: workbench

    color: "#1C1F27"

    function show(qa) {
        qamode = qa
        visible = true
    }

    CppImageWidget {
        id: workbench
        objectName: "workbench"
        anchors { fill: parent; bottomMargin: bottomBar.height }
    }

    Connections {
        target: workbench
        function onSignalIsLastShotChanged() {
            if (workbench.isLastShot) {
                console.log("NO more target....")
                Script.goProfiling(false)
            }
        }
        function onSignalIsFilmCurveMissingChanged() {
            if (workbench.isFilmCurveMissing)
                Script.goFilmCurveMissing()
        }
    }

    Rectangle {
        id: bottomBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: props.u75
        color: "white"
        BasicButton {
            id: backButton
            anchors { left: parent.left; leftMargin: props.u60; verticalCenter: parent.verticalCenter }
            label: qsTr("BACK")
            icon: "qrc:/assets/back-arrow.png"
            iconLeft: true
            function onClicked() {
                Script.goFrontPage(true)
            }
        }
        Text {
            anchors.centerIn: parent
            text: workbench.deltaEStatistics
            color: "#1C1F27"
            font.family: robotoMedium.name
            font.weight: Font.Medium
            font.pixelSize: props.FT_14
        }
    }
}
