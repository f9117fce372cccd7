import QtQuick 2.3
import QtQuick.XmlListModel 2.0
import "../misc"
import "../bottom"

// The targets of the current job as tiles (copies of a chart included).
Rectangle {
    id: page
    objectName: "targetsOverview"

    property string jobName: ""
    property string jobModel: ""
    property bool isC1InsteadOfDCP: false
    property int tCount: 1

    color: "#E3E7EC"

    XmlListModel {
        id: targetsModel
        xml: currentJob.targets === undefined ? "" : currentJob.targets
        query: "/targets/target"
        XmlRole { name: "targetIndex"; query: "index/string()" }
        XmlRole { name: "name"; query: "name/string()" }
        XmlRole { name: "model"; query: "model/string()" }
        XmlRole { name: "targetIcon"; query: "targetIcon/string()" }
    }

    Rectangle {
        id: band
        width: parent.width
        height: props.u150
        color: "#EDF1F2"
        TargetSummary {
            anchors.centerIn: parent
            count: page.tCount
            showName: false
            model: page.jobModel
            isC1InsteadOfDCP: page.isC1InsteadOfDCP
            isactive: false
        }
    }

    GridView {
        id: grid
        objectName: "targetTiles"
        anchors { top: band.bottom; left: parent.left; right: parent.right; bottom: bottomBar.top
                  leftMargin: props.u30; topMargin: props.u20 }
        clip: true
        cellWidth: props.u280
        cellHeight: props.u330
        model: targetsModel
        delegate: TargetTileView {
            targetName: name
            // The role "model" is hidden by the delegate's own model property.
            jobModel: {
                var row = targetsModel.get(index)
                return row && row.model !== undefined ? row.model : ""
            }
            jobIcon: targetIcon
            isC1InsteadOfDCP: page.isC1InsteadOfDCP
            iconTint: {
                var tint = OstrelQt.getTargetTint(page.jobName, Number(targetIndex))
                return tint === "" ? "transparent" : tint
            }
        }
    }

    ScrollBar {
        flickable: grid
    }

    BottomBarClose {
        id: bottomBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }
}
