import QtQuick 2.3

// "SORT" with AUTO (by last use) and FIXED (the user's order).
Item {
    id: toggle
    objectName: "sortToggle"

    property bool isAuto: OstrelQt.isSortingJobsAuto()

    width: sortLabel.width + props.u15 + pill.width + props.u15
    height: props.u35

    function choose(auto) {
        isAuto = auto
        if (auto)
            tooltip.activate()
        else
            tooltip.hide()
        OstrelQt.setSortingJobsAuto(auto)
    }

    Text {
        id: sortLabel
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("SORT")
        color: "#1C1F27"
        font.family: robotoBold.name
        font.bold: true
        font.letterSpacing: 2
        font.pixelSize: props.FT_14
    }

    PillToggle {
        id: pill
        anchors { left: sortLabel.right; leftMargin: props.u15 + height / 2; verticalCenter: parent.verticalCenter }
        leftText: qsTr("AUTO")
        rightText: qsTr("FIXED")
        leftActive: toggle.isAuto
        onPicked: toggle.choose(left)
    }

    ToolTip {
        id: tooltip
        xcenter: pill.x + pill.width / 4
        ytip: pill.y - props.u5
        title: qsTr("You changed the Sorting")
        message: qsTr("Now your jobs will be sorted chronologically by last used")
        maxWidth: props.u300
    }
}
