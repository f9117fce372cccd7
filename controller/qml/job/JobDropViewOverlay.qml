import QtQuick 2.3

// The drop zone on a job card: drop image, remaining targets, hints and the
// loading state, which a drop turns on at once.
Item {
    id: overlay

    property string jobName: ""
    property int remaining: 0
    property bool isC1InsteadOfDCP: false
    property bool forcedLoading: false

    readonly property int progress: currentJob.imageProgress === undefined ? 0 : currentJob.imageProgress
    readonly property bool loading: forcedLoading || (progress !== 0 && progress !== 100)

    onProgressChanged: {
        if (progress === 100)
            forcedLoading = false
    }

    Connections {
        target: OstrelQt
        function onImageLoaded() { overlay.forcedLoading = false }
        function onCurrentJobReset() { overlay.forcedLoading = false }
        function onCurrentJobLostFocus() { overlay.forcedLoading = false }
    }

    // A shot that never starts loading (refused by the controller) ends the forced state.
    Timer {
        id: forcedTimeout
        interval: 5000
        onTriggered: {
            if (overlay.progress === 0)
                overlay.forcedLoading = false
        }
    }

    Image {
        id: dropImage
        anchors { centerIn: parent; verticalCenterOffset: -props.u20 }
        source: "qrc:/assets/icon-drop-here.png"
        width: props.u150
        height: props.u150
    }

    TargetCountCircle {
        anchors { left: dropImage.right; leftMargin: -props.u25; top: dropImage.top; topMargin: -props.u10 }
        count: overlay.remaining
        isC1: overlay.isC1InsteadOfDCP
    }

    // Keeps the hints legible on light patches: white on it stays above 4.5:1 even over white.
    Rectangle {
        anchors { fill: hints; margins: -props.u10 }
        radius: props.u10
        color: "#1C1F27"
        opacity: 0.75
    }
    Item {
        id: hints
        anchors { top: dropImage.bottom; topMargin: props.u15; horizontalCenter: parent.horizontalCenter }
        width: Math.max(dragText.width, browseText.width)
        height: dragText.height + props.u5 + browseText.height
    }

    Text {
        id: dragText
        anchors { top: hints.top; horizontalCenter: parent.horizontalCenter }
        text: qsTr("DRAG & DROP")
        color: "white"
        font.family: robotoBold.name
        font.bold: true
        font.letterSpacing: 2
        font.pixelSize: props.FT_18
    }
    Text {
        id: browseText
        anchors { top: dragText.bottom; topMargin: props.u5; horizontalCenter: parent.horizontalCenter }
        objectName: "browseText"
        text: qsTr("or click to browse Target shot")
        color: "white"
        font.family: robotoRegular.name
        font.pixelSize: props.FT_14
    }

    LoadingOverlay {
        anchors.centerIn: dropImage
        width: props.u300
        height: props.u180
        visible: overlay.loading
        progress: overlay.progress
    }

    JobDropZone {
        anchors.fill: parent
        jobName: overlay.jobName
        onShotTaken: {
            overlay.forcedLoading = true
            forcedTimeout.restart()
        }
    }
}
