import QtQuick 2.3

// Lock of a setting: unlocked part left, locked part right. "FROZEN" shows
// one lock in the middle and cannot be switched. A click reports
// superItem.lockChanged(locked).
Item {
    id: toggle

    property var superItem: null
    property color onColor: "#C9D1DB"
    property color offColor: "#E3E7EC"
    property string lockedActiveIcon: "qrc:/assets/icon-locked-active.png"
    property string lockedInactiveIcon: "qrc:/assets/icon-locked-inactive.png"
    property string unlockedActiveIcon: "qrc:/assets/icon-unlocked-active.png"
    property string unlockedInactiveIcon: "qrc:/assets/icon-unlocked-inactive.png"
    property string tooltipTitle: ""
    property string tooltipMessage: ""

    readonly property bool frozen: state === "FROZEN"

    width: props.u70
    height: props.u30
    state: "LOCKED"

    function clicked() {
        if (state === "LOCKED")
            state = "UNLOCKED"
        else if (state === "UNLOCKED")
            state = "LOCKED"
        if (tooltipTitle !== "") {
            if (state === "LOCKED")
                tooltip.activate()
            else
                tooltip.hide()
        }
        if (superItem && typeof superItem.lockChanged === "function")
            superItem.lockChanged(state === "LOCKED")
    }

    Row {
        anchors.fill: parent
        Repeater {
            model: 2
            Rectangle {
                readonly property bool isLocked: index === 1
                readonly property bool active: toggle.frozen || (isLocked === (toggle.state === "LOCKED"))
                width: toggle.width / 2
                height: toggle.height
                color: active ? toggle.onColor : toggle.offColor
                Rectangle {
                    width: parent.height
                    height: parent.height
                    radius: height / 2
                    color: parent.color
                    x: parent.isLocked ? parent.width - height / 2 : -height / 2
                }
                Image {
                    visible: !toggle.frozen
                    anchors.centerIn: parent
                    source: parent.isLocked ? (parent.active ? toggle.lockedActiveIcon : toggle.lockedInactiveIcon)
                                            : (parent.active ? toggle.unlockedActiveIcon : toggle.unlockedInactiveIcon)
                }
            }
        }
    }

    Image {
        visible: toggle.frozen
        anchors.centerIn: parent
        source: toggle.lockedActiveIcon
    }

    MouseArea {
        anchors.fill: parent
        anchors.leftMargin: -toggle.height / 2
        anchors.rightMargin: -toggle.height / 2
        cursorShape: toggle.frozen ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: toggle.clicked()
    }

    ToolTip {
        id: tooltip
        xcenter: toggle.width / 2
        ytip: -props.u5
        title: toggle.tooltipTitle
        message: toggle.tooltipMessage
        maxWidth: props.u250
    }

    states: [
        State { name: "LOCKED" },
        State { name: "UNLOCKED" },
        State { name: "FROZEN" }
    ]
}
