import QtQuick 2.3

// The tabs of the expert settings; state is the chosen tab ("ALL", "CAMERA",
// "C1", "ICC"). processMode: the settings of the profiling page, where a tab
// shows only while its settings are not all locked and the output tag fits.
Item {
    id: tabs

    property bool processMode: false
    property real labelWidth: props.u300

    readonly property string tag: currentJob.profileNameTag === undefined ? "" : currentJob.profileNameTag
    readonly property bool allVisible: (!processMode || currentJob.expertAllAllLocked !== true)
                                       && currentJob.expertRemoveAllTab !== true
    readonly property bool cameraVisible: !processMode
                                          || (currentJob.expertCameraAllLocked !== true && (tag === "DCP" || tag === ""))
    readonly property bool c1Visible: !processMode || (currentJob.expertC1AllLocked !== true && (tag === "C1" || tag === ""))
    readonly property bool iccVisible: !processMode || (currentJob.expertIccAllLocked !== true && (tag === "ICC" || tag === ""))

    readonly property var tabList: [
        { name: "ALL", label: qsTr("All Profiles"), shown: allVisible },
        { name: "CAMERA", label: qsTr("Digital Camera Profiles (RAW)"), shown: cameraVisible },
        { name: "C1", label: qsTr("Capture One Profiles"), shown: c1Visible },
        { name: "ICC", label: qsTr("ICC Profiles"), shown: iccVisible }
    ]
    readonly property var shownTabs: tabList.filter(function (t) { return t.shown })

    width: shownTabs.length * labelWidth + height
    height: props.u50
    state: "CAMERA"

    // Opens on the tab of the job's kind: Capture One for a job with Capture One output.
    function init() {
        if (allVisible)
            state = "ALL"
        else if (c1Visible && currentJob.isC1InsteadOfDCP === true)
            state = "C1"
        else if (cameraVisible)
            state = "CAMERA"
        else if (c1Visible)
            state = "C1"
        else
            state = "ICC"
    }

    // A tab chosen by the user. On the job's expert page the Capture One and
    // the camera tab also choose the job's output, which the save dialog
    // then offers.
    function choose(name) {
        state = name
        if (processMode || currentJob.isC1InsteadOfDCP === undefined)
            return
        if (name === "C1")
            currentJob.isC1InsteadOfDCP = true
        else if (name === "CAMERA")
            currentJob.isC1InsteadOfDCP = false
    }

    function tabColor(name) {
        return state === name ? "#C9D1DB" : "#E3E7EC"
    }

    // Round caps in the colour of the first and last shown tab.
    Rectangle {
        visible: tabs.shownTabs.length > 0
        x: 0
        width: tabs.height
        height: tabs.height
        radius: height / 2
        color: tabs.shownTabs.length > 0 ? tabs.tabColor(tabs.shownTabs[0].name) : "transparent"
    }
    Rectangle {
        visible: tabs.shownTabs.length > 0
        x: tabs.width - width
        width: tabs.height
        height: tabs.height
        radius: height / 2
        color: tabs.shownTabs.length > 0 ? tabs.tabColor(tabs.shownTabs[tabs.shownTabs.length - 1].name)
                                         : "transparent"
    }

    Row {
        x: tabs.height / 2
        Repeater {
            model: tabs.shownTabs
            Rectangle {
                objectName: "expertTab_" + modelData.name
                width: tabs.labelWidth
                height: tabs.height
                color: tabs.tabColor(modelData.name)
                Text {
                    objectName: "expertTabLabel"
                    anchors.centerIn: parent
                    width: parent.width - props.u20
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: modelData.label
                    color: tabs.state === modelData.name ? "#36414E" : "#56616C"
                    font.family: robotoBold.name
                    font.bold: true
                    font.pixelSize: props.FT_18
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tabs.choose(modelData.name)
                }
            }
        }
    }

    states: [
        State { name: "ALL" },
        State { name: "CAMERA" },
        State { name: "C1" },
        State { name: "ICC" }
    ]
}
