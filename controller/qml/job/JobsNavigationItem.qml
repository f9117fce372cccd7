import QtQuick 2.3
import QtGraphicalEffects 1.0

// One dot of the navigation under the carousel with the job's name; while
// the mouse is over the dot, the job's targets show above it in turn.
Item {
    id: item
    objectName: "navigationItem"

    property var superItem: null
    property int jobIndex: 0
    property string jobName: ""
    property string fallbackIcon: ""
    property int targetsCount: 0
    property bool selected: false
    property bool showLine: true
    property int previewTarget: 0

    width: props.u200
    height: props.u75

    Rectangle {
        visible: item.showLine
        x: item.width / 2
        y: dot.y + dot.height / 2
        width: item.width
        height: 1
        color: "#A8A8A8"
    }

    Rectangle {
        id: dot
        objectName: "navigationDot"
        anchors.horizontalCenter: parent.horizontalCenter
        y: props.u10
        width: props.u20
        height: width
        radius: width / 2
        color: dotMouse.pressed ? "grey" : (item.selected ? "#1C1F27" : (dotMouse.containsMouse ? "#CCCCCC" : "#A8A8A8"))
        MouseArea {
            id: dotMouse
            anchors.fill: parent
            anchors.margins: -props.u5
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: if (item.superItem) item.superItem.selectIndex(item.jobIndex)
            onContainsMouseChanged: {
                if (containsMouse) {
                    item.previewTarget = 0
                    previewTimer.restart()
                } else {
                    previewTimer.stop()
                }
            }
        }
    }

    Text {
        objectName: "navigationName"
        anchors { top: dot.bottom; topMargin: props.u10; horizontalCenter: parent.horizontalCenter }
        width: item.width - props.u20
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: item.jobName
        color: item.selected ? "black" : "#4F535B"
        font.family: robotoMedium.name
        font.weight: Font.Medium
        font.pixelSize: props.FT_14
    }

    Timer {
        id: previewTimer
        interval: 500
        repeat: true
        onTriggered: item.previewTarget = item.targetsCount > 0 ? (item.previewTarget + 1) % item.targetsCount : 0
    }

    // The preview above the dot.
    Item {
        id: preview
        visible: dotMouse.containsMouse && item.targetsCount > 0
        z: 100
        width: props.u150
        height: props.u110
        anchors { bottom: dot.top; bottomMargin: props.u10; horizontalCenter: dot.horizontalCenter }
        Image {
            id: previewImage
            width: parent.width
            height: props.u100
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            source: preview.visible ? "image://targets/" + item.jobName + "." + item.previewTarget : ""
            onStatusChanged: {
                if (status === Image.Error && item.fallbackIcon !== "" && String(source) !== item.fallbackIcon)
                    source = item.fallbackIcon
            }
        }
        ColorOverlay {
            anchors.fill: previewImage
            source: previewImage
            opacity: 0.25
            color: {
                var tint = preview.visible ? OstrelQt.getTargetTint(item.jobName, item.previewTarget) : ""
                return tint === "" ? "transparent" : tint
            }
        }
        Image {
            anchors { top: previewImage.bottom; horizontalCenter: parent.horizontalCenter }
            width: parent.width
            height: props.u10
            source: "qrc:/assets/smallShadow.png"
        }
    }
}
