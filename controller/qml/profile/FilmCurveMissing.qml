import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"

// No film curve exists for the camera of a Capture One job: the user is asked
// for the shot as a TIFF from Capture One.
AlertBase {
    id: alert
    objectName: "filmCurveMissing"

    function helpClicked() {
        OstrelQt.helpFilmCurveExtraction()
    }

    titleText: qsTr("Could not find a Film Curve!")
    messageText: qsTr("Please load the corresponding TIFF processed in Capture One with these settings:\nICC Profile: 'Embed camera profile'\nCurve: 'Linear Response'")
    helpItem: alert

    AlertButton {
        objectName: "filmCurveMissingOK"
        x: alert.dialogLeft
        y: alert.dialogTop + props.u355
        width: alert.dialogWidth
        label: qsTr("OK")
        color: "#7CBF6F"
        onClicked: {
            alert.visible = false
            Script.goFilmCurveExtraction()
        }
    }
}
