import QtQuick 2.3
import QtQuick.Dialogs 1.2
import "../misc"

// The drop zone of the film-curve page: a Capture One TIFF dropped or chosen
// goes to the controller. Only the first file of a drop counts; a drop of
// anything but a TIFF file is refused without a message.
Rectangle {
    id: zone

    readonly property real progress: {
        var v = Number(currentJob.C1TifProgress)
        return isNaN(v) ? 0 : v
    }

    // The first URL when it names a local TIFF file, else "".
    function acceptedUrl(urls) {
        if (!urls || urls.length === 0)
            return ""
        var url = String(urls[0])
        return /^file:.*\.tiff?$/i.test(url) ? url : ""
    }

    width: props.u700
    height: props.u400
    color: dropArea.containsDrag ? "#DDE4E8" : "transparent"
    border.color: "#A8A8A8"
    border.width: 2

    Column {
        anchors.centerIn: parent
        spacing: props.u20

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 105
            Image {
                anchors.fill: parent
                source: "qrc:/assets/icon-drop-here.png"
                fillMode: Image.PreserveAspectFit
            }
            Rectangle {
                objectName: "c1TifProgressOverlay"
                anchors.centerIn: parent
                width: props.u200
                height: props.u120
                radius: 20
                color: "#1C1F27"
                opacity: 0.9
                visible: zone.progress !== 0 && zone.progress !== 100
                Column {
                    anchors.centerIn: parent
                    spacing: props.u10
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Math.round(zone.progress) + "%"
                        color: "white"
                        font.family: robotoBold.name
                        font.bold: true
                        font.pixelSize: props.FT_30
                    }
                    ProgressBar {
                        width: props.u150
                        progressValue: zone.progress
                    }
                }
            }
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("DRAG & DROP")
            color: "#1C1F27"
            font.family: robotoBold.name
            font.bold: true
            font.letterSpacing: 2
            font.pixelSize: props.FT_30
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "filmCurveDropHint"
            text: qsTr("or click to browse TIFF from Capture One")
            color: "#5F5F5F"
            font.family: robotoMedium.name
            font.weight: Font.Medium
            font.pixelSize: props.FT_20
        }
    }

    DropArea {
        id: dropArea
        anchors.fill: parent
        onEntered: {
            if (zone.acceptedUrl(drag.urls) === "")
                drag.accepted = false
        }
        onDropped: {
            var url = zone.acceptedUrl(drop.urls)
            if (url === "")
                return
            drop.accept(Qt.CopyAction)
            OstrelQt.dropC1Tif(url)
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: fileDialog.open()
    }

    FileDialog {
        id: fileDialog
        title: qsTr("Please choose a file")
        nameFilters: [qsTr("Capture One TIFF files (*.tif *.tiff)")]
        selectMultiple: false
        onAccepted: {
            if (fileDialog.fileUrls.length > 0)
                OstrelQt.dropC1Tif(String(fileDialog.fileUrls[0]))
        }
    }
}
