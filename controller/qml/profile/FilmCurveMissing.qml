import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"

// No film curve exists for the camera of a Capture One job.
Rectangle {
    id: page
    objectName: "filmCurveMissing"

    color: "#EDF1F2"

    Column {
        anchors.centerIn: parent
        spacing: props.u30
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Film Curve Missing")
            color: "#1C1F27"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_30
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: props.u20
            BasicButton {
                id: backButton
                label: qsTr("BACK")
                icon: "qrc:/assets/back-arrow.png"
                iconLeft: true
                function onClicked() {
                    Script.goFrontPage(true)
                }
            }
            BasicButton {
                id: extractButton
                label: qsTr("EXTRACT FILM CURVE")
                icon: "qrc:/assets/next_arrow.png"
                buttonColor: "#7CBF6F"
                function onClicked() {
                    Script.goFilmCurveExtraction()
                }
            }
        }
    }
}
