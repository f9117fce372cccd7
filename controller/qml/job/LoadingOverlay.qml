import QtQuick 2.3
import "../misc"

// The loading state of a drop zone: the percentage and a white bar.
Rectangle {
    id: overlay

    property real progress: 0

    color: "#1C1F27"
    radius: props.u10

    Column {
        anchors.centerIn: parent
        width: parent.width * 0.6
        spacing: props.u15
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Math.round(overlay.progress) + "%"
            color: "white"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_30
        }
        ProgressBar {
            width: parent.width
            height: props.u10
            progressValue: overlay.progress
        }
    }
}
