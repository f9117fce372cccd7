import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"

// Bottom bar of the film-curve page: BACK to the front page and help.
Rectangle {
    id: bar

    color: "#F0F0F0"

    BasicButton {
        objectName: "filmCurveBackButton"
        anchors { left: parent.left; leftMargin: props.u30; verticalCenter: parent.verticalCenter }
        label: qsTr("BACK")
        icon: "qrc:/assets/back-arrow.png"
        iconLeft: true
        function onClicked() {
            OstrelQt.resetRuntime(false, true)
            Script.goFrontPage(false)
        }
    }

    Rectangle {
        objectName: "filmCurveHelpButton"
        anchors { right: parent.right; rightMargin: props.u30; verticalCenter: parent.verticalCenter }
        width: props.u35
        height: props.u35
        radius: width / 2
        color: helpMouse.containsMouse ? "#1C1F27" : "#5F5F5F"
        Text {
            objectName: "filmCurveHelpMark"
            anchors.centerIn: parent
            text: "?"
            color: "white"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_18
        }
        MouseArea {
            id: helpMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: OstrelQt.helpFilmCurveExtraction()
        }
    }
}
