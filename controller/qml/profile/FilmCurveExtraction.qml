import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"

// The page that takes the Capture One TIFF of the shot for the film curve.
Rectangle {
    id: page
    objectName: "filmCurveExtraction"

    color: "#EDF1F2"

    function alert(errorText) {
        errorAlert.titleText = qsTr("Extract Film Curve")
        errorAlert.messageText = errorText
        errorAlert.visible = true
    }

    Text {
        anchors.centerIn: parent
        text: qsTr("Extract Film Curve")
        color: "#1C1F27"
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_30
    }

    BasicButton {
        id: backButton
        anchors { left: parent.left; leftMargin: props.u60; bottom: parent.bottom; bottomMargin: props.u20 }
        label: qsTr("BACK")
        icon: "qrc:/assets/back-arrow.png"
        iconLeft: true
        function onClicked() {
            Script.goFrontPage(true)
        }
    }

    AlertGeneric {
        id: errorAlert
    }
}
