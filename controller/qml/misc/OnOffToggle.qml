import QtQuick 2.3

// A green/red switch. A click slides the knob and then switches the state;
// the user's superItem.stateChanged(newState) hears every switch by a click.
Rectangle {
    id: toggle

    property var superItem: null
    readonly property bool isEnabled: state === "ENABLED"

    width: props.u75
    height: props.u35
    radius: height / 2
    color: isEnabled ? "#7CBF6F" : "#E83613"
    state: "ENABLED"

    readonly property real knobLeft: 3
    readonly property real knobRight: width - knob.width - 3

    Image {
        anchors { verticalCenter: parent.verticalCenter; left: toggle.isEnabled ? parent.left : undefined
                  right: toggle.isEnabled ? undefined : parent.right; margins: props.u10 }
        source: toggle.isEnabled ? "qrc:/assets/check_white.png" : "qrc:/assets/uncheck_white.png"
    }

    Rectangle {
        id: knob
        width: toggle.height - 6
        height: width
        radius: width / 2
        y: 3
        x: toggle.isEnabled ? toggle.knobRight : toggle.knobLeft
        color: "white"
    }

    NumberAnimation {
        id: slide
        target: knob
        property: "x"
        duration: 200
        onStopped: {
            var newState = toggle.isEnabled ? "DISABLED" : "ENABLED"
            toggle.state = newState
            knob.x = Qt.binding(function () { return toggle.isEnabled ? toggle.knobRight : toggle.knobLeft })
            if (toggle.superItem && typeof toggle.superItem.stateChanged === "function")
                toggle.superItem.stateChanged(newState)
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (slide.running)
                return
            slide.to = toggle.isEnabled ? toggle.knobLeft : toggle.knobRight
            slide.start()
        }
    }

    states: [
        State { name: "ENABLED" },
        State { name: "DISABLED" }
    ]
}
