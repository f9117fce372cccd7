import QtQuick 2.3

// One part of a dialog's button row; the whole part takes the click.
Rectangle {
    id: button

    property string label: ""
    property string icon: ""
    property bool wrap: false

    signal clicked()

    height: props.u70
    color: "#3B404C"

    Row {
        id: content
        anchors.centerIn: parent
        spacing: props.u10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: button.wrap ? Math.min(implicitWidth, button.width - props.u20 - (iconImage.visible ? iconImage.width + props.u10 : 0))
                               : Math.min(implicitWidth, button.width - props.u20)
            horizontalAlignment: Text.AlignHCenter
            text: button.label
            color: "white"
            wrapMode: button.wrap ? Text.WordWrap : Text.NoWrap
            elide: button.wrap ? Text.ElideNone : Text.ElideRight
            font.family: robotoBold.name
            font.bold: true
            font.letterSpacing: 2
            font.pixelSize: props.FT_16
        }
        Image {
            id: iconImage
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon !== ""
            source: button.icon
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
