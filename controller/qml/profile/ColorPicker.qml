import QtQuick 2.3
import QtGraphicalEffects 1.0
import CppZoomedArea 1.0

// The colour-picker loupe: the enlarged sample around the picked point in a
// circle, the picked pixel marked, and its colour with red, green and blue.
// A click on the loupe switches the picker off.
Item {
    id: picker
    objectName: "colorPicker"

    readonly property real loupeSize: zoom.sampleWidth > 0 ? zoom.sampleWidth : 256

    // While the picker is on, the loupe follows the pointer over the shot (its parent) and is
    // hidden while the pointer is elsewhere.
    visible: qaColorPicker.visible === true && parent !== null && parent.pointerOver === true
    width: loupeSize
    height: loupeSize
    x: (qaColorPicker.x === undefined ? 0 : qaColorPicker.x) - width / 2
    y: (qaColorPicker.y === undefined ? 0 : qaColorPicker.y) - height / 2
    z: 30

    CppZoomedArea {
        id: zoom
        objectName: "zoomedArea"
        visible: false
        width: sampleWidth
        height: sampleHeight
        smooth: false
    }

    Image {
        id: mask
        visible: false
        width: picker.loupeSize
        height: picker.loupeSize
        source: "qrc:/assets/picker_mask.png"
    }

    DropShadow {
        anchors.fill: frame
        source: frame
        horizontalOffset: 5
        verticalOffset: 5
        radius: 8
        samples: 17
        color: "#aa000000"
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: width / 2
        color: "#1C1F27"
        border.color: "white"
        border.width: 3
    }

    OpacityMask {
        anchors.fill: parent
        anchors.margins: 3
        source: zoom
        maskSource: mask
    }

    // The picked pixel.
    Rectangle {
        x: zoom.centerPixelx * (picker.width - 6) / Math.max(1, zoom.width) + 3
        y: zoom.centerPixely * (picker.height - 6) / Math.max(1, zoom.height) + 3
        width: zoom.pixelSize
        height: zoom.pixelSize
        color: "transparent"
        border.color: "white"
        border.width: 2
    }

    Image {
        id: tip
        anchors { left: parent.right; leftMargin: props.u10; verticalCenter: parent.verticalCenter }
        source: "qrc:/assets/qa_tip_left.png"
    }

    Rectangle {
        id: panel
        anchors { left: tip.right; verticalCenter: parent.verticalCenter }
        width: props.u150
        height: props.u100
        radius: 8
        color: "white"
        Rectangle {
            id: swatch
            x: props.u10
            anchors.verticalCenter: parent.verticalCenter
            width: props.u40
            height: props.u40
            color: zoom.pixelColor === "" ? "transparent" : zoom.pixelColor
            border.color: "#E0E0E0"
        }
        Column {
            anchors { left: swatch.right; leftMargin: props.u10; verticalCenter: parent.verticalCenter }
            Repeater {
                model: [zoom.pixelRed, zoom.pixelGreen, zoom.pixelBlue]
                Text {
                    text: modelData
                    color: "#1C1F27"
                    font.family: robotoMedium.name
                    font.weight: Font.Medium
                    font.pixelSize: props.FT_14
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.CrossCursor
        onClicked: OstrelQt.toggleColorPicker(true)
    }
}
