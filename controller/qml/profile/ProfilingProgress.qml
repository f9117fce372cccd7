import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"

// The progress of a profile run: three bars on the file icon, the percentage
// and CANCEL. The run's outcome arrives as an alert; its OK leads to quality
// control (success) or back to the grid.
Rectangle {
    id: page
    objectName: "profilingProgress"

    // The workbench item whose run is shown.
    property var clientTarget: null
    readonly property real progress: {
        var v = parseFloat(currentJob.progressValue)
        return isNaN(v) ? 0 : v
    }
    readonly property real bar1: progress < 33 ? 3 * progress : 100
    readonly property real bar2: progress < 33 ? 0 : (progress < 66 ? 3 * (progress - 33) : 100)
    readonly property real bar3: progress < 66 ? 0 : 3 * (progress - 66)

    color: "#E6ECEE"

    Column {
        anchors.centerIn: parent
        spacing: props.u40

        Image {
            id: fileIcon
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/assets/icon-file-progress.png"

            Column {
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                          leftMargin: parent.width * 0.2; rightMargin: parent.width * 0.2; verticalCenterOffset: parent.height * 0.08 }
                spacing: fileIcon.height * 0.08
                Repeater {
                    model: [page.bar1, page.bar2, page.bar3]
                    Rectangle {
                        objectName: "progressBar" + index
                        width: parent.width
                        height: fileIcon.height * 0.07
                        radius: height / 2
                        color: "#D3DAE0"
                        ProgressBar {
                            anchors.fill: parent
                            progressValue: Math.min(100, modelData)
                            progressColor: modelData >= 100 ? "#497B3F" : "white"
                        }
                    }
                }
            }
        }

        Text {
            objectName: "progressText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.progress + "% " + qsTr("complete")
            color: "#1C1F27"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_60
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: cancelButton.width
            height: cancelButton.height
            BasicButton {
                id: cancelButton
                objectName: "cancelProfilingButton"
                visible: page.progress < 99
                label: qsTr("CANCEL")
                icon: "qrc:/assets/icon-close.png"
                function onClicked() {
                    if (page.clientTarget)
                        page.clientTarget.action = "cancelProfiling"
                }
            }
        }
    }

    ControllerAlert {
        objectName: "progressWarningAlert"
        z: 100
        kind: "Warning"
        shown: page.visible
        onDismissed: Script.goProfiling(false)
    }
    ControllerAlert {
        objectName: "progressCriticalAlert"
        z: 100
        kind: "Critical"
        shown: page.visible
        onDismissed: Script.goProfiling(false)
    }
    ControllerAlert {
        objectName: "progressInformationAlert"
        z: 100
        kind: "Information"
        shown: page.visible
        onDismissed: Script.goProfiling(true)
    }
}
