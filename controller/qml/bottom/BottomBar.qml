import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"

// The manage page's bottom bar: back to the job choice, the sort toggle and NEW.
Rectangle {
    id: bar

    height: props.u75
    color: "white"

    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: "#E3E7EC" }

    BasicButton {
        id: backButton
        objectName: "manageBackButton"
        x: props.u60
        anchors.verticalCenter: parent.verticalCenter
        label: qsTr("BACK")
        icon: "qrc:/assets/back-arrow.png"
        iconLeft: true
        function onClicked() {
            Script.goFrontPage(true)
        }
    }

    SortToggle {
        x: backButton.x + backButton.width + props.u40
        anchors.verticalCenter: parent.verticalCenter
    }

    BasicButton {
        id: newButton
        objectName: "newJobButton"
        x: bar.width - props.u200
        anchors.verticalCenter: parent.verticalCenter
        label: qsTr("NEW")
        icon: "qrc:/assets/new_plus.png"
        function onClicked() {
            if (OstrelQt.setCurrentJob(qsTr("New Job"), "new job", true))
                OstrelQt.refreshCurrentJob4UI()
            Script.goSelectTargets()
        }
    }
}
