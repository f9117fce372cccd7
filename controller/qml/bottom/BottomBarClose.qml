import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../misc"

// The targets overview's bottom bar: CLOSE returns to the target selection.
Rectangle {
    id: bar

    height: props.u75
    color: "white"

    BasicButton {
        id: closeButton
        objectName: "closeOverviewButton"
        anchors { right: parent.right; rightMargin: props.u60; verticalCenter: parent.verticalCenter }
        label: qsTr("CLOSE")
        icon: "qrc:/assets/icon-close.png"
        function onClicked() {
            Script.goSelectTargets()
        }
    }
}
