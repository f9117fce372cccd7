import QtQuick 2.3

// One target of the targets overview: its tinted icon, name and model.
Item {
    id: tile

    property string targetName: ""
    property string jobModel: ""
    property string jobIcon: ""
    property real w: props.u300
    property real h: props.u280
    property real m: props.u30
    property int fontSize: props.FT_18
    property real textHeight: props.u20
    property real icon_w: w - 4 * m
    property real icon_h: h - 5 * m
    property color iconTint: "transparent"
    property bool isC1InsteadOfDCP: false

    width: w
    height: h

    TargetIcon {
        id: tileIcon
        anchors.horizontalCenter: parent.horizontalCenter
        ticon: tile.jobIcon
        icon_w: tile.icon_w
        icon_h: tile.icon_h
        m: tile.m
        iconTint: tile.iconTint
        isC1InsteadOfDCP: tile.isC1InsteadOfDCP
    }
    Column {
        anchors { top: tileIcon.bottom; horizontalCenter: parent.horizontalCenter }
        width: tile.icon_w
        Text {
            width: parent.width
            height: tile.textHeight
            text: tile.targetName
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            color: "#1C1F27"
            font.family: robotoMedium.name
            font.weight: Font.Medium
            font.pixelSize: Math.max(1, tile.fontSize)
        }
        Text {
            objectName: "tileModel"
            width: parent.width
            height: tile.textHeight
            text: tile.jobModel
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            color: "#4F535B"
            font.family: robotoMedium.name
            font.weight: Font.Medium
            font.pixelSize: Math.max(1, tile.fontSize)
        }
    }
}
