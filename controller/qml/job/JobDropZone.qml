import QtQuick 2.3
import QtQuick.Dialogs 1.2

// Takes a target shot for a job: dropped files or one chosen in a file
// dialog. Only the first file goes to the controller.
Item {
    id: zone

    property string jobName: ""
    readonly property alias containsDrag: dropArea.containsDrag

    // Emitted before the shot is handed over.
    signal shotTaken()

    // The controller's drop filter takes camera raw files only. A file it
    // refuses goes to it without making the job current, so that the card
    // shows no load that never starts; the controller says why.
    function isShot(url) {
        return !/\.(bmp|dcp|icc|jpg|jpeg|png|tif|tiff|txt)$/i.test(String(url))
    }

    function takeShot(url) {
        if (!isShot(url)) {
            OstrelQt.dropShot(String(url))
            return
        }
        shotTaken()
        if (OstrelQt.setCurrentJob(jobName, "dropped", false))
            OstrelQt.refreshCurrentJob4UI()
        OstrelQt.dropShot(String(url))
    }

    DropArea {
        id: dropArea
        anchors.fill: parent
        onEntered: {
            if (!drag.hasUrls || drag.urls.length === 0)
                drag.accepted = false
        }
        onDropped: {
            if (drop.hasUrls && drop.urls.length > 0) {
                drop.acceptProposedAction()
                zone.takeShot(drop.urls[0])
            }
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
        nameFilters: [qsTr("All files (*)")]
        selectMultiple: false
        onAccepted: zone.takeShot(fileDialog.fileUrls.length > 0 ? fileDialog.fileUrls[0] : fileDialog.fileUrl)
    }
}
