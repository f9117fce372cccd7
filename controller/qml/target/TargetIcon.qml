import QtQuick 2.3
import QtGraphicalEffects 1.0

// A target's picture with its tint, its shadow and, with showShots, a badge
// with the number of shots; a click on the badge calls parentItem.numberClicked().
Item {
    id: icon

    property var parentItem: null
    property string ticon: ""
    property real iconOpacity: 1.0
    property int shotsCount: 0
    property bool showShots: false
    property real icon_w: props.u180
    property real icon_h: props.u125
    property real m: icon_w / 6
    property color iconTint: "transparent"
    property bool isC1InsteadOfDCP: false

    width: icon_w + 2 * m
    height: icon_h + 2 * m

    Image {
        id: picture
        objectName: "targetPicture"
        x: icon.m
        y: icon.m
        width: icon.icon_w
        height: icon.icon_h
        source: icon.ticon
        sourceSize.width: icon.icon_w * 2
        opacity: icon.iconOpacity
        asynchronous: true
        smooth: true
    }
    ColorOverlay {
        anchors.fill: picture
        source: picture
        color: icon.iconTint
        opacity: 0.25
        visible: icon.iconTint.a > 0
    }
    Image {
        x: icon.m
        y: icon.m + icon.icon_h
        width: icon.icon_w
        height: icon.m
        source: "qrc:/assets/smallShadow.png"
    }

    Rectangle {
        objectName: "shotsBadge"
        visible: icon.showShots
        x: icon.icon_w - props.u20
        y: -props.u10
        width: 27
        height: 27
        radius: width / 2
        color: icon.isC1InsteadOfDCP ? "#60A4D8" : "#7CBF6F"
        Text {
            anchors.centerIn: parent
            text: icon.shotsCount
            color: "white"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_20
        }
        MouseArea {
            anchors.fill: parent
            propagateComposedEvents: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (icon.parentItem)
                    icon.parentItem.numberClicked()
                else
                    mouse.accepted = false
            }
        }
    }
}
