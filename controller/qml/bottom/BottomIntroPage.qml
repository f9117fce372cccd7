import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../intro"

// The intro page's bottom bar: back, page dots, logo, "don't show again" and next.
// This edition shows the pages 0, 1 and 3.
Rectangle {
    id: bar

    property int currentPage: 1

    height: props.u100
    color: "transparent"

    RoundButton {
        objectName: "introBack"
        anchors { left: parent.left; leftMargin: props.u30; verticalCenter: parent.verticalCenter }
        icon: "qrc:/assets/previous.png"
        label: qsTr("Back")
        onClicked: Script.goIntroPage(bar.currentPage === 3 ? 1 : 0)
    }

    Image {
        id: logo
        anchors { left: parent.left; leftMargin: props.u120; verticalCenter: parent.verticalCenter }
        source: "qrc:/assets/korvelmark-logo.png"
    }

    PageSelector {
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
        currentPage: bar.currentPage
    }

    Text {
        objectName: "dontShowIntro"
        anchors { right: nextButton.left; rightMargin: props.u50; verticalCenter: parent.verticalCenter }
        text: qsTr("Don't show intro again")
        color: dontMouse.containsMouse ? "#1C1F27" : "#5F5F5F"
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_14
        MouseArea {
            id: dontMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: Script.setShowIntro(false)
        }
    }

    RoundButton {
        id: nextButton
        objectName: "introNext"
        anchors { right: parent.right; rightMargin: props.u30; verticalCenter: parent.verticalCenter }
        icon: "qrc:/assets/next.png"
        label: bar.currentPage === 3 ? qsTr("Start profiling") : qsTr("Next")
        onClicked: {
            if (bar.currentPage === 3)
                Script.goFrontPage(false)
            else
                Script.goIntroPage(3)
        }
    }
}
