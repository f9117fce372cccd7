import QtQuick 2.3
import "../misc"

// The progress of a profile run of clientTarget (the workbench item).
Rectangle {
    id: page
    objectName: "profilingProgress"

    property var clientTarget: null
    readonly property real progress: {
        var v = parseFloat(currentJob.progressValue)
        return isNaN(v) ? 0 : v
    }

    color: "#EDF1F2"

    Column {
        anchors.centerIn: parent
        width: props.u500
        spacing: props.u20
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Creating Profile...")
            color: "#1C1F27"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_30
        }
        Rectangle {
            width: parent.width
            height: props.u20
            radius: height / 2
            color: "#CBD1D7"
            ProgressBar {
                anchors.fill: parent
                progressValue: page.progress
                progressColor: "#7CBF6F"
            }
        }
        BasicButton {
            id: cancelButton
            anchors.horizontalCenter: parent.horizontalCenter
            label: qsTr("CANCEL")
            icon: "qrc:/assets/icon-close.png"
            function onClicked() {
                if (page.clientTarget)
                    page.clientTarget.action = "cancelProfiling"
            }
        }
    }
}
