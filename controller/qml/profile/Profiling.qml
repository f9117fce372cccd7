import QtQuick 2.3
import "qrc:/qml/script.js" as Script

// The profiling page around the workbench page: grid placement or quality
// control. Its back leaves for the front page with a full reset.
Item {
    id: page
    objectName: "profilingPage"

    property alias shot: gridPlacement.shot
    property alias action: gridPlacement.action
    property alias clientTarget: gridPlacement.clientTarget

    visible: false

    // qa: quality control of the new profile, else grid placement.
    function show(qa) {
        visible = true
        gridPlacement.show(qa)
    }

    function hide() {
        visible = false
    }

    function back() {
        OstrelQt.resetRuntime(false, true)
        Script.goFrontPage(false)
    }

    GridPlacement {
        id: gridPlacement
        anchors.fill: parent
        parentItem: page
    }
}
