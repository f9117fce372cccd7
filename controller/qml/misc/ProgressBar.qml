import QtQuick 2.3

// A progress bar with round caps; progressValue runs from 0 to 100.
Item {
    id: bar

    property real progressValue: 0
    property color progressColor: "white"
    property bool hideCorners: false

    readonly property real capRadius: height / 2
    readonly property real filled: Math.max(0, Math.min(100, progressValue)) / 100 * (width - capRadius)

    height: props.u10

    // The start cap shows from 2 %, the bar and its end cap from 6 %.
    Rectangle {
        visible: bar.progressValue >= 2
        width: bar.height
        height: bar.height
        radius: bar.hideCorners ? 0 : bar.capRadius
        color: bar.progressColor
    }
    Rectangle {
        visible: bar.progressValue >= 6
        x: bar.capRadius
        width: Math.max(0, bar.filled - bar.capRadius)
        height: bar.height
        color: bar.progressColor
    }
    Rectangle {
        visible: bar.progressValue >= 6
        x: Math.max(0, bar.filled - bar.capRadius)
        width: bar.height
        height: bar.height
        radius: bar.hideCorners ? 0 : bar.capRadius
        color: bar.progressColor
    }
}
