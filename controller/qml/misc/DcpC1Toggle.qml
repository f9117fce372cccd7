import QtQuick 2.3

// The output of the current job: DNG camera profile or Capture One profile.
Item {
    id: toggle
    objectName: "dcpC1Toggle"

    property bool isC1: currentJob.isC1InsteadOfDCP === true

    width: pill.width + pill.height
    height: props.u35

    PillToggle {
        id: pill
        anchors { left: parent.left; leftMargin: height / 2; verticalCenter: parent.verticalCenter }
        leftText: "DCP"
        rightText: "C1"
        leftActive: !toggle.isC1
        onPicked: {
            var c1 = !left
            // The key appears with the first job made current; until then the toggle keeps its own value.
            if (currentJob.isC1InsteadOfDCP !== undefined)
                currentJob.isC1InsteadOfDCP = c1
            if (toggle.isC1 !== c1)
                toggle.isC1 = c1
        }
    }
}
