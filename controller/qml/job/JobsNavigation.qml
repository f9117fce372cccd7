import QtQuick 2.3

// The dots under the front page's carousel: at most four jobs at a time,
// with previous and next buttons when there are more. superItem (the front
// page) hears navigationSelected(index).
Item {
    id: nav

    property var superItem: null
    property var model: null
    property int firstVisible: 0
    property int selectedIndex: 0

    readonly property int jobCount: model ? model.count : 0
    readonly property int shownCount: Math.max(0, Math.min(4, jobCount - firstVisible))
    readonly property bool canGoBack: firstVisible > 0
    readonly property bool canGoOn: jobCount - firstVisible > 4

    width: parent ? parent.width : props.u1200
    height: props.u100

    // Shows index among the dots and marks it, without selecting the job.
    function showIndex(index) {
        if (index < firstVisible || index >= firstVisible + 4) {
            var first = index
            if (jobCount - first < 4)
                first = jobCount - 4
            firstVisible = Math.max(0, first)
        }
        selectedIndex = index
    }

    function selectIndex(index) {
        showIndex(index)
        if (superItem)
            superItem.navigationSelected(index)
    }

    function previous() {
        if (!canGoBack)
            return
        firstVisible = Math.max(0, firstVisible - 4)
        selectIndex(firstVisible)
    }

    function next() {
        if (!canGoOn)
            return
        var first = firstVisible + 4
        if (first + 1 >= jobCount)
            first = jobCount - 4
        firstVisible = Math.max(0, first)
        selectIndex(firstVisible)
    }

    Row {
        id: dots
        anchors.horizontalCenter: parent.horizontalCenter
        // One dot per job, shown for the four visible ones: the names follow
        // the model when the jobs are listed anew (another order).
        Repeater {
            model: nav.model
            JobsNavigationItem {
                visible: index >= nav.firstVisible && index < nav.firstVisible + nav.shownCount
                superItem: nav
                jobIndex: index
                jobName: model.jobname
                fallbackIcon: model.targetIcon
                targetsCount: Number(model._targetsCount)
                selected: nav.selectedIndex === jobIndex
                showLine: index < nav.firstVisible + nav.shownCount - 1
            }
        }
    }

    Repeater {
        model: [{ icon: "qrc:/assets/previous.png", isNext: false }, { icon: "qrc:/assets/next.png", isNext: true }]
        Rectangle {
            objectName: modelData.isNext ? "navigationNext" : "navigationPrevious"
            visible: nav.jobCount > 4
            readonly property bool active: modelData.isNext ? nav.canGoOn : nav.canGoBack
            // Beside the room of four dots, so that the arrows stay put when fewer are shown.
            readonly property real slotsWidth: 4 * props.u200
            x: modelData.isNext ? (nav.width + slotsWidth) / 2 + props.u20
                                : (nav.width - slotsWidth) / 2 - props.u20 - width
            y: props.u10 - (height - props.u20) / 2
            width: props.u35
            height: width
            radius: width / 2
            color: !active ? "#D0D0D0" : (arrowMouse.pressed ? "black" : (arrowMouse.containsMouse ? "#1C1F27" : "#A8A8A8"))
            Image {
                anchors.centerIn: parent
                source: modelData.icon
            }
            MouseArea {
                id: arrowMouse
                anchors.fill: parent
                hoverEnabled: true
                enabled: parent.active
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (modelData.isNext)
                        nav.next()
                    else
                        nav.previous()
                }
            }
        }
    }
}
