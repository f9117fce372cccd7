import QtQuick 2.3

// A zoom slider: percentage (0..1) of maxpercent. The user's zoomChanged(z)
// receives the zoom factor after a click or drag.
Item {
    id: slider

    property bool showReset: true
    property real maxpercent: 4.0
    property real percentage: 1 / maxpercent
    property bool showValue: true
    property bool disabled: false
    property bool showMarkers: false
    property var superItem: null

    width: props.u300
    height: props.u35

    function setPercent(p) {
        var clamped = Math.max(0, Math.min(1, p))
        percentage = clamped
        var target = superItem ? superItem : slider.parent
        if (target && typeof target.zoomChanged === "function")
            target.zoomChanged(clamped * maxpercent)
    }

    // Places the knob at zoom z without a callback.
    function setZoom(z) {
        percentage = Math.max(0, Math.min(maxpercent, z)) / maxpercent
    }

    Rectangle {
        id: resetPill
        visible: slider.showReset
        width: props.u50
        height: props.u25
        radius: height / 2
        anchors.verticalCenter: parent.verticalCenter
        color: "#E3E7EC"
        Text {
            anchors.centerIn: parent
            text: "100%"
            color: "#1C1F27"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_12
        }
        MouseArea {
            anchors.fill: parent
            enabled: !slider.disabled
            onClicked: slider.setPercent(1 / slider.maxpercent)
        }
    }

    Item {
        id: track
        anchors { left: slider.showReset ? resetPill.right : parent.left; leftMargin: props.u15
                  right: valueText.left; rightMargin: props.u15; verticalCenter: parent.verticalCenter }
        height: props.u35

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 4
            radius: 2
            color: "#CBD1D7"
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * slider.percentage
            height: 4
            radius: 2
            color: "#1C1F27"
        }
        Repeater {
            model: slider.showMarkers ? [0.1, 0.5, 0.9] : []
            Rectangle {
                x: track.width * modelData - 1
                anchors.verticalCenter: parent.verticalCenter
                width: 2
                height: props.u15
                color: "#A8A8A8"
            }
        }
        Image {
            source: "qrc:/assets/icon-zoomslider.png"
            anchors.verticalCenter: parent.verticalCenter
            x: track.width * slider.percentage - width / 2
        }
        MouseArea {
            anchors.fill: parent
            enabled: !slider.disabled
            onPressed: slider.setPercent(mouse.x / track.width)
            onPositionChanged: if (pressed) slider.setPercent(mouse.x / track.width)
        }
    }

    Text {
        id: valueText
        visible: slider.showValue
        width: slider.showValue ? props.u50 : 0
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        horizontalAlignment: Text.AlignRight
        text: Math.round(slider.percentage * slider.maxpercent * 100) + "%"
        color: "#1C1F27"
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_14
    }
}
