import QtQuick 2.3
import "../misc"

// The page that takes the Capture One TIFF of the shot for the film curve.
Rectangle {
    id: page
    objectName: "filmCurveExtraction"

    color: "#E6ECEE"

    // Shows an error of the extraction.
    function alert(errorText) {
        errorAlert.titleText = errorText
        errorAlert.visible = true
    }

    FilmCurveExtractionDrop {
        anchors { centerIn: parent; verticalCenterOffset: -bottomBar.height / 2 }
    }

    FilmCurveBottomBar {
        id: bottomBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: props.u75
    }

    AlertGeneric {
        id: errorAlert
        objectName: "filmCurveErrorAlert"
        z: 100
        messageText: ""
    }
}
