import QtQuick 2.3

// The frame of every dialog: a dark cover over the window and a centred
// dialog with its picture, title and message. The derived dialogs add their
// button row at dialogTop + u355.
Rectangle {
    id: alert

    property string titleText: ""
    property string messageText: ""
    property var helpItem: null
    property alias dialogLeft: dialog.x
    property alias dialogTop: dialog.y
    property alias dialogWidth: dialog.width
    property alias dialogHeight: dialog.height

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

        Image {
            width: parent.width
            height: props.u140
            source: "qrc:/assets/cute.png"
            fillMode: Image.PreserveAspectCrop
        }

        Rectangle {
            id: section
            y: props.u140
            width: parent.width
            height: props.u215
            color: "white"

            Text {
                id: title
                objectName: "alertTitle"
                anchors { top: parent.top; topMargin: props.u25; left: parent.left; right: parent.right
                          leftMargin: props.u50; rightMargin: props.u50 }
                horizontalAlignment: Text.AlignHCenter
                text: alert.titleText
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
                          leftMargin: props.u50; rightMargin: props.u50; bottom: parent.bottom }
                horizontalAlignment: Text.AlignHCenter
                text: alert.messageText
                color: "#4F535B"
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                // A long message is set smaller rather than cut.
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
