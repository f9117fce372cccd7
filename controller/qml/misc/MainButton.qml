import QtQuick 2.3

// A white card with a title, a text and a green button that calls superItem.clicked().
Rectangle {
    id: card

    property string title: ""
    property string info: ""
    property string buttonText: ""
    property string icon: ""
    property var superItem: null

    width: props.u320
    height: props.u190
    radius: 8
    color: "white"

    Text {
        id: titleText
        anchors { top: parent.top; topMargin: props.u20; left: parent.left; right: parent.right }
        horizontalAlignment: Text.AlignHCenter
        text: card.title
        color: "#1C1F27"
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_18
        elide: Text.ElideRight
    }

    Text {
        anchors { top: titleText.bottom; topMargin: props.u10; left: parent.left; right: parent.right
                  leftMargin: props.u20; rightMargin: props.u20 }
        horizontalAlignment: Text.AlignHCenter
        text: card.info
        color: "#A0A1A1"
        wrapMode: Text.WordWrap
        font.family: robotoLight.name
        font.weight: Font.Light
        font.pixelSize: props.FT_18
    }

    Rectangle {
        width: props.u150
        height: props.u55
        radius: height / 2
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: props.u15 }
        color: "#7CBF6F"
        Row {
            anchors.centerIn: parent
            spacing: props.u10
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: card.buttonText
                color: "white"
                font.family: robotoBold.name
                font.bold: true
                font.letterSpacing: 1
                font.pixelSize: props.FT_14
            }
            Image {
                anchors.verticalCenter: parent.verticalCenter
                source: card.icon
                visible: card.icon !== ""
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: if (card.superItem) card.superItem.clicked()
        }
    }
}
