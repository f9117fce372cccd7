import QtQuick 2.3
import "qrc:/qml/script.js" as Script

// The targets icon with a count badge, the job name and the model; a click
// on the icon opens the job's targets overview.
Item {
    id: summary

    property int count: 1
    property string jobName: ""
    property string model: ""
    property bool isC1InsteadOfDCP: false
    property bool isactive: true
    property bool showName: true

    width: Math.max(iconItem.width, texts.width)
    height: iconItem.height + (texts.visible ? texts.height + props.u5 : 0)

    Item {
        id: iconItem
        objectName: "targetSummaryIcon"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 19 + 27
        height: 23 + 10
        Image {
            y: 10
            width: 19
            height: 23
            source: "qrc:/assets/icon-targets.png"
        }
        Rectangle {
            x: 12
            y: -4
            width: 27
            height: 27
            radius: width / 2
            color: summary.isC1InsteadOfDCP ? "#60A4D8" : "#7CBF6F"
            Text {
                anchors.centerIn: parent
                text: summary.count
                color: "white"
                font.family: robotoBold.name
                font.bold: true
                font.pixelSize: props.FT_14
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: summary.isactive ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: {
                if (!summary.isactive)
                    return
                if (OstrelQt.setCurrentJob(summary.jobName, "summary", true))
                    OstrelQt.refreshCurrentJob4UI()
                Script.goTargetOverview(summary.count)
            }
        }
    }

    Column {
        id: texts
        visible: summary.showName || summary.model !== ""
        anchors { top: iconItem.bottom; topMargin: props.u5; horizontalCenter: parent.horizontalCenter }
        Text {
            objectName: "summaryJobName"
            visible: summary.showName
            width: Math.min(implicitWidth, props.u250)
            anchors.horizontalCenter: parent.horizontalCenter
            text: summary.jobName
            elide: Text.ElideRight
            color: "#1C1F27"
            font.family: robotoMedium.name
            font.weight: Font.Medium
            font.pixelSize: props.FT_18
        }
        Text {
            objectName: "summaryModel"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, props.u250)
            text: summary.model
            elide: Text.ElideRight
            color: "#4F535B"
            font.family: robotoMedium.name
            font.weight: Font.Medium
            font.pixelSize: props.FT_18
        }
    }
}
