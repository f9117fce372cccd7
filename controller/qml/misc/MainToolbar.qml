import QtQuick 2.3
import QtQuick.Controls 1.2
import "qrc:/qml/script.js" as Script

// The window's toolbar: the profiling/editing toggle, the product name, the
// page title and the view button that switches between the front page's
// carousel ("PERSPECTIVE") and the job list ("SLIDER").
Rectangle {
    id: bar
    objectName: "mainBar"

    property alias title: titleText.text
    property string magState: "PERSPECTIVE"

    color: "white"

    function reset() {
        state = "INTRO"
    }

    function setMagState(newState) {
        magState = newState
    }

    function setProfilingState() {
        toggle.isProfiling = true
    }

    function viewButtonClicked() {
        if (magState === "PERSPECTIVE") {
            magState = "SLIDER"
            Script.goJobsSlide()
        } else {
            magState = "PERSPECTIVE"
            Script.goFrontPage(false)
        }
    }

    ProfilingEditingToggle {
        id: toggle
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
    }

    Text {
        id: productName
        anchors { left: toggle.right; leftMargin: props.u30; verticalCenter: parent.verticalCenter }
        text: "Korvelmark OstrelRAW"
        color: "black"
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_18
    }

    Text {
        id: titleText
        objectName: "mainTitle"
        anchors { left: productName.right; right: manageButton.visible ? manageButton.left : viewButton.left
                  verticalCenter: parent.verticalCenter
                  leftMargin: props.u20; rightMargin: props.u20 }
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: "  " + qsTr("Select your Job")
        color: "black"
        font.family: robotoMedium.name
        font.weight: Font.Medium
        font.pixelSize: props.FT_14
    }

    // The way to the job manager from the job choice.
    BasicButton {
        id: manageButton
        objectName: "manageJobsButton"
        visible: viewButton.visible
        anchors { right: viewButton.left; rightMargin: props.u20; verticalCenter: parent.verticalCenter }
        label: qsTr("MANAGE JOBS")
        function onClicked() {
            Script.goManageJobs()
        }
    }

    ToolButton {
        id: viewButton
        objectName: "viewButton"
        visible: bar.magState !== "INVISIBLE"
        anchors { right: parent.right; rightMargin: props.u30; verticalCenter: parent.verticalCenter }
        width: props.u40
        height: props.u40
        iconSource: bar.magState === "SLIDER" ? "qrc:/assets/icon-slider.png" : "qrc:/assets/icon-listview.png"
        tooltip: bar.magState === "SLIDER" ? qsTr("Show the jobs as cards") : qsTr("Show the jobs as a list")
        onClicked: bar.viewButtonClicked()
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: "#E3E7EC"
    }

    // Entering a state sets its title, view button and toggle once; later
    // navigation changes them freely.
    onStateChanged: {
        if (state === "INTRO") {
            titleText.text = " " + qsTr("Introduction")
            magState = "INVISIBLE"
            toggle.visible = false
        } else {
            magState = "PERSPECTIVE"
            toggle.visible = true
        }
    }

    states: [
        State { name: "INTRO" },
        State { name: "NORMAL" }
    ]
    Component.onCompleted: state = OstrelQt.isIntroEnabled() ? "INTRO" : "NORMAL"
}
