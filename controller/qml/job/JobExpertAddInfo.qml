import QtQuick 2.3
import QtQuick.XmlListModel 2.0
import "../misc"

// The custom information of the job: one titled field per text.
Item {
    id: view

    property bool useCustomInfo: true

    // The texts are read when the view is shown, so that typing is not
    // interrupted by the controller's republication.
    function show() {
        infoModel.xml = currentJob.info === undefined ? "" : currentJob.info
        visible = true
    }

    function textEdited(name, text) {
        OstrelQt.infoParamChanged(name, text)
    }

    XmlListModel {
        id: infoModel
        query: "/info/item"
        XmlRole { name: "name"; query: "name/string()" }
        XmlRole { name: "value"; query: "value/string()" }
    }

    // The view's handlers of its two switches.
    QtObject {
        id: useHandler
        function stateChanged(newState) {
            view.useCustomInfo = newState === "ENABLED"
        }
    }
    QtObject {
        id: lockHandler
        function stateChanged(newState) {
        }
    }

    Row {
        id: switches
        x: props.u60
        y: props.u20
        spacing: props.u20
        LabelDesc { anchors.verticalCenter: parent.verticalCenter; text: qsTr("USE CUSTOM INFO IN PROFILE") }
        OnOffToggle { superItem: useHandler }
        Item { width: props.u40; height: 1 }
        LabelDesc { anchors.verticalCenter: parent.verticalCenter; text: qsTr("LOCK") }
        OnOffToggle { superItem: lockHandler; state: "DISABLED" }
    }

    GridView {
        id: grid
        visible: view.useCustomInfo
        anchors { top: switches.bottom; topMargin: props.u30; left: parent.left; right: parent.right
                  bottom: parent.bottom; leftMargin: props.u60 }
        clip: true
        cellWidth: props.u350
        cellHeight: props.u150
        model: infoModel
        delegate: TitledInputBox {
            superItem: view
            name: model.name
            title: model.name
            text: model.value
        }
    }

    Text {
        visible: !view.useCustomInfo
        anchors.centerIn: parent
        text: qsTr("CUSTOM INFO IS DISABLED")
        color: "#A8A8A8"
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_18
    }
}
