import QtQuick 2.3
import "../misc"

// Top bar of the grid mode: the edition icon and the target selector.
Rectangle {
    id: bar

    property alias selector: selector

    color: "#F0F0F0"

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
        objectName: "gridTargetsSelector"
        anchors { left: editionButton.right; right: parent.right; top: parent.top; bottom: parent.bottom }
    }
}
