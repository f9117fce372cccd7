import QtQuick 2.3
import "../misc"

// A bottom bar with the back button only; the page (parentItem) hears backClicked().
Rectangle {
    id: bar

    property var parentItem: null
    property string backText: qsTr("BACK")

    height: props.u75
    color: "white"

    BasicButton {
        id: backButton
        anchors { left: parent.left; leftMargin: props.u60; verticalCenter: parent.verticalCenter }
        label: bar.backText
        icon: "qrc:/assets/back-arrow.png"
        iconLeft: true
        function onClicked() {
            if (bar.parentItem)
                bar.parentItem.backClicked()
        }
    }
}
