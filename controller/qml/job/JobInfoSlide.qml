import QtQuick 2.3
import "../misc"

// One row of the job list: the job's first target with a drop zone, and its
// name, model and reference. A disabled job takes no room.
Item {
    id: row

    property string jobName: ""
    property bool isEnabled: true
    property string jobModel: ""
    property string reference: ""
    property string calculationSet: ""
    property string qcSet: ""
    property string icon: ""
    property string fallbackIcon: ""
    property int targetsCount: 0
    property bool isC1InsteadOfDCP: false

    property int shownCount: targetsCount
    readonly property bool isCurrentJob: currentJob.name === jobName
    readonly property int progress: currentJob.imageProgress === undefined ? 0 : currentJob.imageProgress

    width: parent ? parent.width : 0
    height: isEnabled ? props.u215 : 0
    visible: isEnabled

    onTargetsCountChanged: shownCount = targetsCount

    Connections {
        target: OstrelQt
        function onImagePreLoaded() {
            if (row.isCurrentJob)
                row.shownCount = currentJob.targetCount - currentJob.currentTarget
        }
        function onCurrentJobReset() {
            if (row.isCurrentJob)
                row.shownCount = row.targetsCount
        }
        function onCurrentJobNameChanged() {
            if (row.isCurrentJob)
                row.shownCount = row.targetsCount
        }
    }

    Item {
        id: iconArea
        x: props.u60
        y: props.u20
        width: props.u300
        height: props.u175

        Image {
            id: targetImage
            objectName: "listTargetPicture"
            anchors.fill: parent
            source: row.icon
            fillMode: Image.PreserveAspectFit
            opacity: 0.5
            asynchronous: true
            // Without a served icon the target's own picture stands in.
            onStatusChanged: {
                if (status === Image.Error && row.fallbackIcon !== "" && String(source) !== row.fallbackIcon)
                    source = row.fallbackIcon
            }
        }

        Image {
            id: dropImage
            // Raised to leave the hints room on the picture.
            anchors { centerIn: parent; verticalCenterOffset: -props.u30 }
            source: "qrc:/assets/icon-drop-here-listview.png"
        }

        TargetCountCircle {
            anchors { left: dropImage.right; leftMargin: -props.u20; top: dropImage.top; topMargin: -props.u10 }
            count: row.shownCount
            isC1: row.isC1InsteadOfDCP
        }

        // The hints on a dark plate as on the job card, wrapped inside the picture.
        Rectangle {
            anchors { fill: hints; margins: -props.u5 }
            radius: props.u5
            color: "#1C1F27"
            opacity: 0.75
        }
        Column {
            id: hints
            objectName: "listHints"
            anchors { top: dropImage.bottom; topMargin: props.u5; horizontalCenter: parent.horizontalCenter }
            readonly property real room: Math.min(iconArea.width, targetImage.paintedWidth > 0
                                                  ? targetImage.paintedWidth : iconArea.width) - 2 * props.u20
            Text {
                id: dragText
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, hints.room)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("DRAG & DROP")
                color: "white"
                font.family: robotoBold.name
                font.bold: true
                font.letterSpacing: 1
                font.pixelSize: props.FT_14
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                objectName: "browseText"
                width: Math.min(implicitWidth, hints.room)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("or click to browse Target shot")
                color: "white"
                font.family: robotoRegular.name
                font.pixelSize: props.FT_12
            }
        }

        LoadingOverlay {
            anchors.fill: parent
            visible: row.isCurrentJob && row.progress !== 0 && row.progress !== 100
            progress: row.progress
        }

        JobDropZone {
            anchors.fill: parent
            jobName: row.jobName
        }
    }

    Column {
        x: props.u450
        anchors.verticalCenter: iconArea.verticalCenter
        width: row.width - x - props.u60
        spacing: props.u5
        LabelDesc { text: qsTr("JOBNAME") }
        Text {
            width: parent.width
            text: row.jobName
            elide: Text.ElideRight
            color: "#1C1F27"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_24
        }
        Item { width: 1; height: props.u5 }
        LabelDesc { text: qsTr("MODEL") }
        LabelContent { width: parent.width; text: row.jobModel }
        Item { width: 1; height: props.u5 }
        LabelDesc { text: qsTr("REFERENCE") }
        LabelContent { width: parent.width; text: row.reference }
        LabelDesc { visible: !OstrelQt.isVersionOstrelRaw(); text: qsTr("CALCULATION PARAMETER SET") }
        LabelContent { visible: !OstrelQt.isVersionOstrelRaw(); text: row.calculationSet }
        LabelDesc { visible: false; text: qsTr("QC-SET") }
        LabelContent { visible: false; text: row.qcSet }
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: props.u60; rightMargin: props.u60 }
        height: 1
        color: "white"
    }
}
