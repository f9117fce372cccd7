import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../bottom"

// The welcome page of the intro.
Rectangle {
    id: page
    objectName: "intro"

    color: "#EDF1F2"

    Column {
        anchors { top: parent.top; topMargin: props.u100; horizontalCenter: parent.horizontalCenter }
        spacing: props.u10
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/assets/owl-head_RAW.png"
        }
        Item { width: 1; height: props.u10 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Welcome")
            color: "#1C1F27"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_40
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("to the brand new OstrelRAW")
            color: "#1C1F27"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_40
        }
        Item { width: 1; height: props.u10 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "introTagline"
            text: qsTr("the most accurate profiling software for")
            color: "#5F5F5F"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_20
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Digital Camera Profiles")
            color: "#1C1F27"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_20
        }
    }

    RoundButton {
        objectName: "introStartTour"
        anchors { right: parent.right; rightMargin: props.u30; verticalCenter: parent.verticalCenter }
        icon: "qrc:/assets/next.png"
        label: qsTr("Start tour")
        onClicked: Script.goIntroPage(1)
    }

    BottomIntro1 {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }
}
