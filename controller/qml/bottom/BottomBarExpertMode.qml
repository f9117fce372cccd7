import QtQuick 2.3
import "../misc"

// The job settings' bottom bar: back on the left, save on the right; the page
// (parentItem) hears backClicked() and saveJobClicked().
Rectangle {
    id: bar

    property var parentItem: null
    property string backText: qsTr("BACK")
    property string saveText: qsTr("SAVE JOB")

    height: props.u75
    color: "white"

    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: "#E3E7EC" }

    BasicButton {
        id: backButton
        objectName: "expertBackButton"
        anchors { left: parent.left; leftMargin: props.u60; verticalCenter: parent.verticalCenter }
        label: bar.backText
        icon: "qrc:/assets/back-arrow.png"
        iconLeft: true
        function onClicked() {
            if (bar.parentItem)
                bar.parentItem.backClicked()
        }
    }

    BasicButton {
        id: saveButton
        objectName: "expertSaveButton"
        anchors { right: parent.right; rightMargin: props.u60; verticalCenter: parent.verticalCenter }
        label: bar.saveText
        icon: "qrc:/assets/next_arrow.png"
        buttonColor: "#7CBF6F"
        function onClicked() {
            if (bar.parentItem)
                bar.parentItem.saveJobClicked()
        }
    }
}
