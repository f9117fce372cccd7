import QtQuick 2.3

// The frame of every dialog: a dark cover over the window and a centred
// dialog with its picture, title and message. The derived dialogs add their
// button row at dialogTop + u355. A long message takes room from the picture,
// which is then drawn smaller but whole, rather than being set small; a path
// breaks after its slashes.
Rectangle {
    id: alert

    property string titleText: ""
    property string messageText: ""
    property var helpItem: null
    property alias dialogLeft: dialog.x
    property alias dialogTop: dialog.y
    property alias dialogWidth: dialog.width
    property alias dialogHeight: dialog.height
    // Where the white part with the title and the message begins.
    readonly property alias sectionTop: section.y

    // The text as shown: a path may break after each "/", not inside a name.
    function breakable(text) {
        return String(text).replace(/\//g, "/\u200b")
    }

    // The message at its smallest readable size, to give it the room it needs.
    Text {
        id: messageMeasure
        visible: false
        width: dialog.width - 2 * props.u50
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        font.family: robotoBold.name
        font.bold: true
        font.letterSpacing: 2
        font.pixelSize: props.FT_15
        text: alert.breakable(alert.messageText)
    }
    // Room kept free between the message and the button row.
    readonly property real messageBottomMargin: props.u20
    readonly property real pictureGiven: Math.max(0, Math.min(props.u100, messageMeasure.contentHeight
                                                              - (props.u215 - props.u75 - messageBottomMargin)))

    visible: false
    anchors.fill: parent
    color: "#CC222222"

    // The pages below take no clicks while a dialog is shown.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }

    Item {
        id: dialog
        width: props.u460
        height: props.u425
        x: Math.round((alert.width - width) / 2)
        y: Math.round((alert.height - height) / 2)

        Rectangle {
            width: parent.width
            height: props.u140 - alert.pictureGiven
            // The picture's own background beside it when it is drawn smaller.
            color: "#3B404C"
            Image {
                objectName: "alertPicture"
                anchors.fill: parent
                source: "qrc:/assets/cute.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
        }

        Rectangle {
            id: section
            y: props.u140 - alert.pictureGiven
            width: parent.width
            height: props.u215 + alert.pictureGiven
            color: "white"

            Text {
                id: title
                objectName: "alertTitle"
                anchors { top: parent.top; topMargin: props.u25; left: parent.left; right: parent.right
                          leftMargin: props.u50; rightMargin: props.u50 }
                horizontalAlignment: Text.AlignHCenter
                text: alert.breakable(alert.titleText)
                color: "black"
                // Long names and paths have no blanks to break at.
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: robotoBold.name
                font.bold: true
                font.letterSpacing: 2
                font.pixelSize: props.FT_18
            }
            Image {
                objectName: "alertHelpMark"
                visible: alert.helpItem !== null
                anchors { left: title.right; leftMargin: -props.u40; verticalCenter: title.verticalCenter }
                source: "qrc:/assets/icon-info.png"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    cursorShape: Qt.PointingHandCursor
                    onClicked: alert.helpItem.helpClicked()
                }
            }
            Text {
                objectName: "alertMessage"
                anchors { top: parent.top; topMargin: props.u75; left: parent.left; right: parent.right
                          leftMargin: props.u50; rightMargin: props.u50; bottom: parent.bottom
                          bottomMargin: alert.messageBottomMargin }
                horizontalAlignment: Text.AlignHCenter
                text: alert.breakable(alert.messageText)
                color: "#4F535B"
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                // A message longer than the room the picture gives is set smaller rather than cut.
                fontSizeMode: Text.Fit
                minimumPixelSize: props.FT_12
                elide: Text.ElideRight
                font.family: robotoBold.name
                font.bold: true
                font.letterSpacing: 2
                font.pixelSize: props.FT_18
            }
        }
    }
}
