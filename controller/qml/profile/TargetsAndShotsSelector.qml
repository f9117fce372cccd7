import QtQuick 2.3
import QtQuick.XmlListModel 2.0
import "../target"

// The job's targets in a row, or the shots of the current target. A click on
// a target selects it for profiling; a click on the shot count of the current
// target lists its shots, a click on a shot shows it.
Rectangle {
    id: selector

    property bool showTargets: true
    property int currentSelectedTarget: 0
    readonly property int targetCount: targetsModel.count

    color: "#F0F0F0"
    clip: true

    function isFirstTargetSelected() {
        return currentSelectedTarget === 0
    }

    function isLastTargetSelected() {
        return currentSelectedTarget + 1 >= targetsModel.count
    }

    function selectTarget(index) {
        currentSelectedTarget = index
        OstrelQt.selectTarget4Profiling(index)
    }

    function selectNextTarget() {
        if (currentSelectedTarget + 1 < targetsModel.count)
            selectTarget(currentSelectedTarget + 1)
    }

    function selectPreviousTarget() {
        if (currentSelectedTarget > 0)
            selectTarget(currentSelectedTarget - 1)
    }

    // The shots XML numbers its shots from 1; the controller counts from 0.
    function loadShot(xmlIndex) {
        OstrelQt.loadShot4Profiling(xmlIndex - 1)
        showTargets = true
    }

    XmlListModel {
        id: targetsModel
        xml: currentJob.targets === undefined ? "" : currentJob.targets
        query: "/targets/target"
        XmlRole { name: "targetName"; query: "name/string()" }
        XmlRole { name: "_index"; query: "index/string()" }
        XmlRole { name: "targetIcon"; query: "targetIcon/string()" }
        XmlRole { name: "_shotsCount"; query: "shotsCount/string()" }
        XmlRole { name: "_isCurrent"; query: "boolean(@current)" }
        // The mark follows the target that the controller made current.
        onStatusChanged: {
            if (status !== XmlListModel.Ready)
                return
            for (var i = 0; i < count; ++i) {
                if (get(i)._isCurrent) {
                    selector.currentSelectedTarget = i
                    return
                }
            }
        }
    }

    XmlListModel {
        id: shotsModel
        xml: currentJob.currentTargetShots === undefined ? "" : currentJob.currentTargetShots
        query: "/shots/shot"
        XmlRole { name: "_index"; query: "index/string()" }
        XmlRole { name: "path"; query: "path/string()" }
        XmlRole { name: "targetIcon"; query: "targetIcon/string()" }
        XmlRole { name: "_isCurrent"; query: "boolean(@current)" }
    }

    ListView {
        id: targetList
        objectName: "targetList"
        anchors.fill: parent
        visible: selector.showTargets
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        model: targetsModel
        delegate: Rectangle {
            id: targetCell
            width: props.u115 + 1
            height: props.u75
            color: index === selector.currentSelectedTarget ? "#E0E0E0" : "transparent"

            function numberClicked() {
                if (index === selector.currentSelectedTarget)
                    selector.showTargets = false
                else
                    selector.selectTarget(index)
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: selector.selectTarget(index)
            }
            TargetIcon {
                anchors.centerIn: parent
                parentItem: targetCell
                ticon: targetIcon
                icon_w: props.u60
                icon_h: props.u40
                iconOpacity: 0.5
                shotsCount: Number(_shotsCount)
                showShots: Number(_shotsCount) > 1
                isC1InsteadOfDCP: currentJob.isC1InsteadOfDCP === true
            }
            Rectangle {
                anchors { right: parent.right; top: parent.top; bottom: parent.bottom; topMargin: props.u15
                          bottomMargin: props.u15 }
                width: 1
                color: "#C8C8C8"
            }
        }
    }

    ListView {
        id: shotList
        objectName: "shotList"
        anchors.fill: parent
        visible: !selector.showTargets
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        model: shotsModel
        delegate: Rectangle {
            width: props.u115 + 1
            height: props.u75
            color: _isCurrent ? "#E0E0E0" : "transparent"

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: selector.loadShot(Number(_index))
            }
            TargetIcon {
                anchors.centerIn: parent
                ticon: targetIcon
                icon_w: props.u60
                icon_h: props.u40
                iconOpacity: 0.5
                shotsCount: Number(_index)
                showShots: true
                isC1InsteadOfDCP: currentJob.isC1InsteadOfDCP === true
            }
            Rectangle {
                anchors { right: parent.right; top: parent.top; bottom: parent.bottom; topMargin: props.u15
                          bottomMargin: props.u15 }
                width: 1
                color: "#C8C8C8"
            }
        }
    }
}
