import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2

// The set bar above the expert settings: a field to name a new set or to
// pick a stored one, and save, duplicate and delete buttons. The page
// (rootItem) hears setJustSelected(name), saveSetClicked(),
// duplicateSetClicked() and deleteSetClicked().
Item {
    id: bar

    property var rootItem: null
    property string buttonText: ""
    property string icon: ""
    property bool processMode: false
    property string lastSelectedSet: ""
    property bool canSaveSetting: true
    property bool settingSelected: false

    readonly property string initialText: qsTr("Type for new or load other set")

    width: parent ? parent.width : props.u1200
    height: props.u75

    function init(selectedSet) {
        setField.text = selectedSet !== "" ? selectedSet : initialText
        lastSelectedSet = selectedSet
        widenCombo()
    }

    function settingsChanged() {
        if (lastSelectedSet !== "")
            setField.text = lastSelectedSet + " (*)"
    }

    function widenCombo() {
        var wanted = Math.max(props.u300, textMeasure.implicitWidth + props.u30)
        setsCombo.comboSelectionWidth = Math.min(bar.width - buttons.width - props.u150, wanted)
    }

    // The combo's handler: a set was chosen in the list.
    QtObject {
        id: comboHandler
        function valueChanged(name) {
            setField.text = name
            bar.lastSelectedSet = name
            bar.widenCombo()
            if (bar.rootItem)
                bar.rootItem.setJustSelected(name)
            OstrelQt.applySet(name)
        }
    }

    ComboBoxLock {
        id: setsCombo
        objectName: "setsCombo"
        visible: !bar.processMode
        // Follows every save, duplication and deletion of a set.
        dynamicDataProvider: allSets.list === undefined ? "" : allSets.list
        anchors { left: parent.left; leftMargin: props.u30; verticalCenter: parent.verticalCenter }
        superItem: comboHandler
        horizontal: true
        lockEnabled: false
        infoEnabled: false
        belowLabel: true
        keepSelectionClear: true
        title: qsTr("SET")
        comboHeight: props.u50
    }

    Text {
        id: textMeasure
        visible: false
        text: setField.text
        font: setField.font
    }

    TextField {
        id: setField
        objectName: "setNameField"
        // Hidden with its page or dialog, the field gives up the focus: its
        // cursor would blink on unseen and keep the window drawing.
        onVisibleChanged: if (!visible) focus = false
        visible: !bar.processMode
        x: setsCombo.x + setsCombo.selectionArea.x + props.u10
        y: setsCombo.y + setsCombo.selectionArea.y
        width: setsCombo.selectionArea.width - props.u20
        height: setsCombo.selectionArea.height
        text: bar.initialText
        font.family: robotoBold.name
        font.bold: true
        font.pixelSize: props.FT_18
        style: TextFieldStyle {
            textColor: setField.text === bar.initialText ? "#5F5F5F" : "#1C1F27"
            background: Item {}
        }
        onActiveFocusChanged: {
            if (activeFocus && text === bar.initialText)
                text = ""
        }
        onTextChanged: {
            if (!activeFocus)
                return
            bar.lastSelectedSet = ""
            if (bar.rootItem)
                bar.rootItem.setJustSelected(text === bar.initialText ? "" : text)
            bar.widenCombo()
        }
    }

    // Stays hidden: this edition has no second view to switch to.
    BasicButton {
        visible: false
        label: bar.buttonText
        icon: bar.icon
        anchors { right: buttons.left; verticalCenter: parent.verticalCenter }
    }

    Row {
        id: buttons
        anchors { right: parent.right; rightMargin: props.u30; verticalCenter: parent.verticalCenter }
        spacing: props.u10
        ImageButton {
            objectName: "saveSetButton"
            hoverIcon: "qrc:/assets/icon-save-hover.png"
            activeIcon: "qrc:/assets/icon-save-active.png"
            inactiveIcon: "qrc:/assets/icon-save-inactive.png"
            active: bar.canSaveSetting
            onClicked: if (bar.rootItem) bar.rootItem.saveSetClicked()
        }
        ImageButton {
            objectName: "duplicateSetButton"
            hoverIcon: "qrc:/assets/icon-duplicate-hover.png"
            activeIcon: "qrc:/assets/icon-duplicate-active.png"
            inactiveIcon: "qrc:/assets/icon-duplicate-inactive.png"
            active: bar.settingSelected
            onClicked: if (bar.rootItem) bar.rootItem.duplicateSetClicked()
        }
        ImageButton {
            objectName: "deleteSetButton"
            hoverIcon: "qrc:/assets/icon-delete-hover.png"
            activeIcon: "qrc:/assets/icon-delete-active.png"
            inactiveIcon: "qrc:/assets/icon-delete-inactive.png"
            active: bar.settingSelected
            onClicked: if (bar.rootItem) bar.rootItem.deleteSetClicked()
        }
    }
}
