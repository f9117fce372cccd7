import QtQuick 2.3

// The end of the job and parameter lists: the owl and a short text.
Item {
    id: footer

    property string text: qsTr("NO MORE JOBS")

    width: parent ? parent.width : 0
    height: props.u100

    Row {
        anchors.centerIn: parent
        spacing: props.u10
        Image {
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/assets/icon-owl_RAW.png"
            width: 23
            height: 22
        }
        Text {
            objectName: "noMoreText"
            anchors.verticalCenter: parent.verticalCenter
            text: footer.text
            color: "#5F5F5F"
            font.family: robotoBold.name
            font.bold: true
            font.letterSpacing: 1
            font.pixelSize: props.FT_14
        }
    }
}
