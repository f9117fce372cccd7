import QtQuick 2.3
import "../misc"

// Top bar of the quality mode: the target selector, the delta E at the
// slider's quantile with its verdict dot and the REPORT button.
Rectangle {
    id: bar

    property var clientTarget: null
    property string deltaEStatistics: clientTarget ? clientTarget.deltaEStatistics : ""
    property bool deltaEIsGood: clientTarget ? clientTarget.deltaEIsGood : false
    property string deltaEValue: clientTarget ? clientTarget.deltaEValue : ""
    property real qaSliderValue: clientTarget ? clientTarget.qaSliderValue : 0.5
    property string deltaLabel: clientTarget ? clientTarget.deltaLabel : ""

    color: "#F0F0F0"

    // Places the slider without writing the value back.
    function setSliderValue(value) {
        slider.setZoom(value)
    }

    // The slider's callback: the new quantile 0..1.
    function zoomChanged(value) {
        if (clientTarget)
            clientTarget.qaSliderValue = value
    }

    Rectangle {
        id: editionButton
        width: props.u100
        height: parent.height
        color: "#C9D1DB"
        Image {
            anchors.centerIn: parent
            source: "qrc:/assets/icon-owl-main_RAW.png"
        }
    }

    TargetsAndShotsSelector {
        id: selector
        objectName: "qaTargetsSelector"
        anchors { left: editionButton.right; right: valueGroup.left; top: parent.top; bottom: parent.bottom }
    }

    Item {
        id: valueGroup
        objectName: "qaValueGroup"
        anchors { right: reportButton.left; rightMargin: props.u20; top: parent.top; bottom: parent.bottom }
        width: props.u250 + props.u100

        Row {
            id: valueRow
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            spacing: props.u5
            Text {
                objectName: "qaDeltaLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.deltaLabel
                color: "#5F6645"
                font.family: robotoBold.name
                font.bold: true
                font.pixelSize: props.FT_16
            }
            Text {
                id: valueText
                objectName: "qaDeltaEValue"
                anchors.verticalCenter: parent.verticalCenter
                width: props.u30
                horizontalAlignment: Text.AlignRight
                text: bar.deltaEValue
                color: "#5F6645"
                font.family: robotoBold.name
                font.bold: true
                font.pixelSize: props.FT_16
            }
            Rectangle {
                objectName: "qaVerdictDot"
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: bar.deltaEIsGood ? "lightgreen" : "red"
            }
        }

        ZoomSlider {
            id: slider
            objectName: "qaSlider"
            anchors { left: valueRow.right; leftMargin: props.u15; verticalCenter: parent.verticalCenter }
            width: 200
            superItem: bar
            maxpercent: 1
            showReset: false
            showValue: false
            showMarkers: true
            percentage: bar.qaSliderValue
        }
    }

    BasicButton {
        id: reportButton
        objectName: "reportButton"
        anchors { right: parent.right; rightMargin: props.u20; verticalCenter: parent.verticalCenter }
        label: qsTr("REPORT")
        icon: "qrc:/assets/icon-pdf-report.png"
        nobackground: true
        textColor: "#5C6179"
        function onClicked() {
            if (bar.clientTarget)
                bar.clientTarget.writeReport()
        }
    }
}
