import QtQuick 2.3

// One line of the patch card: label, three values and an optional dot.
Rectangle {
    id: row

    property bool header: false
    property bool shaded: false
    property string label: ""
    property string first: ""
    property string middle: ""
    property string last: ""
    property bool dotVisible: false
    property color dotColor: "lightgreen"

    readonly property real labelWidth: props.u35
    readonly property real valueWidth: (width - labelWidth - props.u15) / 3

    width: parent ? parent.width : 0
    height: props.u140 / 7 - 2
    color: shaded ? "white" : "transparent"

    Row {
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: row.labelWidth
            text: row.label
            color: "#1C1F27"
            font.family: robotoBold.name
            font.bold: true
            font.pixelSize: props.FT_12
        }
        Repeater {
            model: [row.first, row.middle, row.last]
            Text {
                width: row.valueWidth
                horizontalAlignment: Text.AlignRight
                objectName: "patchInfoValue"
                text: modelData
                color: row.header ? "#5F5F5F" : "#1C1F27"
                font.family: row.header ? robotoBold.name : robotoMedium.name
                font.bold: row.header
                font.weight: row.header ? Font.Bold : Font.Medium
                font.pixelSize: props.FT_12
            }
        }
    }
    Rectangle {
        visible: row.dotVisible
        anchors { right: parent.right; rightMargin: props.u5; verticalCenter: parent.verticalCenter }
        width: 6
        height: 6
        radius: 3
        color: row.dotColor
    }
}
