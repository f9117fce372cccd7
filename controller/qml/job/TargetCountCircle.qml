import QtQuick 2.3

// The number of targets of a job in a circle: blue for Capture One output, else green.
Rectangle {
    id: circle

    property int count: 0
    property bool isC1: false

    width: props.u35
    height: width
    radius: width / 2
    color: isC1 ? "#60A4D8" : "#7CBF6F"

    Text {
        anchors.centerIn: parent
        text: circle.count
        color: "white"
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_18
    }
}
