import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"
import "../intro"

// The welcome page's bottom bar: page dots, logo, manual and skip.
Rectangle {
    id: bar

    height: props.u100
    color: "transparent"

    PageSelector {
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
        currentPage: 0
    }

    Image {
        anchors { left: parent.left; leftMargin: props.u30; verticalCenter: parent.verticalCenter }
        source: "qrc:/assets/korvelmark-logo.png"
    }

    BasicButton {
        id: manualButton
        objectName: "openManualButton"
        anchors { centerIn: parent; verticalCenterOffset: props.u10 }
        label: qsTr("OPEN PDF MANUAL")
        icon: "qrc:/assets/icon-pdf.png"
        function onClicked() {
            OstrelQt.openPDFManual()
        }
    }

    Text {
        objectName: "skipIntro"
        anchors { right: parent.right; rightMargin: props.u30; verticalCenter: parent.verticalCenter }
        text: qsTr("Skip and start profiling")
        color: skipMouse.containsMouse ? "#1C1F27" : "#5F5F5F"
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_14
        MouseArea {
            id: skipMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: Script.goFrontPage(false)
        }
    }
}
