import QtQuick 2.3

// Asks for a name; SAVE hands it to the user's superItem.duplicateSet(name), which
// answers whether it is done: a refused name stays in the field to be mended.
AlertBase {
    id: alert

    property var superItem: null
    property alias nameText: nameField.nameText

    titleText: qsTr("TYPE NEW SET NAME")

    function selectName() {
        nameField.selectAll()
    }

    AlertNameField {
        id: nameField
        x: alert.dialogLeft + props.u30
        y: alert.dialogTop + props.u250
        width: alert.dialogWidth - props.u60
    }

    Row {
        x: alert.dialogLeft
        y: alert.dialogTop + props.u355
        AlertButton {
            width: alert.dialogWidth / 2
            label: qsTr("CANCEL")
            icon: "qrc:/assets/icon-close.png"
            onClicked: alert.visible = false
        }
        AlertButton {
            objectName: "AlertDuplicateSetSave"
            width: alert.dialogWidth / 2
            label: qsTr("SAVE")
            icon: "qrc:/assets/icon-save-white.png"
            color: "#7CBF6F"
            onClicked: {
                if (!alert.superItem || alert.superItem.duplicateSet(nameField.nameText))
                    alert.visible = false
                else
                    nameField.selectAll()
            }
        }
    }
}
