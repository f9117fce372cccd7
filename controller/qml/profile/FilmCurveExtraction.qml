import QtQuick 2.3
import "../misc"

// The page that takes the Capture One TIFF of the shot for the film curve.
Rectangle {
    id: page
    objectName: "filmCurveExtraction"

    color: "#E6ECEE"

    // Shows an error of the extraction: its first line as the title, the
    // reason after it as the message.
    function alert(errorText) {
        var lines = String(errorText).split("\n")
        errorAlert.titleText = lines[0]
        errorAlert.messageText = lines.slice(1).join("\n")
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
