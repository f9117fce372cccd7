import QtQuick 2.3
import QtQuick.Window 2.2
import "qrc:/qml/script.js" as Script

// The combo box of the expert settings and other selectors: a title with an
// info tip, the selection with up and down arrows, a lock and two pop-up
// lists. The user's superItem hears valueChanged(value) and lockChanged(locked).
Item {
    id: combo

    property var superItem: null
    property string title: ""
    property real comboSelectionWidth: props.u300
    property real comboHeight: props.u55
    property real comboSelectorWidth: props.u55
    property real comboEdgeWidth: props.u10
    property real maximumHeight: props.u300
    property color selectionColor: "white"
    property color selectorColor: "white"
    property color hoverColor: "#E3E7EC"
    property string infoTitle: ""
    property string infoMessage: ""
    property string lockTooltipTitle: ""
    property string lockTooltipMessage: ""
    property string dataProvider: ""
    property string dynamicDataProvider: ""
    property string currentSelection: ""
    property bool lockEnabled: true
    property bool isLocked: false
    property bool isLockFixed: false
    property bool infoEnabled: true
    property bool horizontal: false
    property bool belowLabel: false
    property bool upPopup: false
    property bool keepSelectionClear: false
    // The lock shows but does not switch while false (the profiling page's settings).
    property bool lockActive: true
    // The pop-up list is as wide as the selection and its arrows; long labels
    // are shortened by textElide, in the list and in the selection.
    property bool listFitsBox: false
    property int textElide: Text.ElideRight

    readonly property real comboWidth: comboSelectionWidth + comboSelectorWidth
    // Room the title takes left of a horizontal combo.
    readonly property real titleSpace: horizontal ? titleRow.width + props.u20 : 0
    property alias selectionArea: selection
    property real listOffset: 0
    property real listTop: 0

    width: horizontal ? titleRow.width + props.u20 + comboWidth + lockSpace
                      : Math.max(titleRow.width, comboWidth + lockSpace)
    height: horizontal ? comboHeight : titleRow.height + props.u10 + comboHeight
    readonly property real lockSpace: lockToggle.visible ? comboEdgeWidth + lockToggle.width : 0

    function applyList(msg) {
        var count = mainList.count
        if (dataProvider === "cbexposureOffset")
            maximumHeight = props.u180
        var listHeight = Math.min(comboHeight * count, maximumHeight)
        mainList.width = listFitsBox ? comboWidth : Math.max(msg.longest * props.FT_18 + props.u50, comboWidth + props.u60)
        listTop = upPopup ? -listHeight : (belowLabel ? comboHeight : -comboHeight * msg.listOffset)
        listOffset = msg.listOffset
        if (msg.title !== "")
            title = msg.title
        if (msg.infoTitle !== "")
            infoTitle = msg.infoTitle
        if (msg.info !== "")
            infoMessage = msg.info
    }

    onDataProviderChanged: {
        var msg = { model: mainList.model, listName: dataProvider }
        Script.initStaticListModel(msg)
        if (msg.longest !== undefined)
            applyList(msg)
    }

    onDynamicDataProviderChanged: {
        var msg = { model: mainList.model, listName: "" }
        Script.initDynamicListModel(dynamicDataProvider, msg)
        applyList(msg)
    }

    function openList() {
        // A dynamic list of "" has one empty row: nothing to choose either.
        if (mainList.count === 0 || (mainList.count === 1 && mainList.model.get(0).label === ""))
            return
        selectionTip.hide()
        // The box may have grown since the list was filled.
        if (listFitsBox)
            mainList.width = comboWidth
        var p = selection.mapToItem(overlay, 0, 0)
        mainList.x = p.x
        // Above the box, clear of it: the rows may be higher than the box.
        mainList.y = p.y + (upPopup ? -mainList.height : listTop)
        mainList.open()
    }

    function closeLists() {
        mainList.close()
    }

    function selectionChanged(value, label) {
        if (!keepSelectionClear)
            currentSelection = label
        if (superItem && typeof superItem.valueChanged === "function")
            superItem.valueChanged(value)
        console.log("Selection changed: v=" + value + ",l=" + label)
    }

    function lockChanged(locked) {
        if (superItem && typeof superItem.lockChanged === "function")
            superItem.lockChanged(locked)
    }

    Row {
        id: titleRow
        spacing: props.u10
        y: combo.horizontal ? (combo.comboHeight - height) / 2 : 0
        LabelDesc {
            id: titleText
            anchors.verticalCenter: parent.verticalCenter
            text: combo.title
        }
        Image {
            id: infoIcon
            objectName: "comboInfoIcon"
            visible: combo.infoEnabled && combo.infoMessage !== ""
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/assets/icon-info.png"
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (infoTip.state === "ACTIVATED") {
                        infoTip.hide()
                    } else {
                        // Placed over the whole window, under the icon.
                        var p = infoIcon.mapToItem(tipLayer, infoIcon.width / 2, infoIcon.height)
                        infoTip.xcenter = p.x
                        infoTip.ytip = p.y + props.u5
                        infoTip.activate()
                    }
                }
            }
        }
    }

    // The info tip lies above the whole window and wraps within it.
    Item {
        id: tipLayer
        parent: combo.Window.contentItem
        anchors.fill: parent
        visible: combo.visible
        z: 10001
        ToolTip {
            id: infoTip
            objectName: "comboInfoTip"
            isAbove: false
            insideParent: true
            timeout: 4000
            title: combo.infoTitle
            message: combo.infoMessage
            maxWidth: props.u300
        }
    }

    Rectangle {
        id: selection
        x: combo.horizontal ? titleRow.width + props.u20 : 0
        y: combo.horizontal ? 0 : titleRow.height + props.u10
        width: combo.comboSelectionWidth
        height: combo.comboHeight
        color: selectionMouse.containsMouse ? combo.hoverColor : combo.selectionColor
        LabelContent {
            id: selectionLabel
            objectName: "comboSelectionLabel"
            anchors { left: parent.left; leftMargin: props.u20; right: parent.right; rightMargin: props.u10
                      verticalCenter: parent.verticalCenter }
            text: combo.currentSelection
            color: "#1C1F27"
            elide: combo.textElide
        }
        MouseArea {
            id: selectionMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: combo.openList()
            // A shortened label shows whole in a tip while the pointer is over it.
            onContainsMouseChanged: {
                if (containsMouse && selectionLabel.truncated)
                    selectionTip.activate()
                else
                    selectionTip.hide()
            }
        }
    }

    ToolTip {
        id: selectionTip
        objectName: "comboSelectionTip"
        isAbove: combo.upPopup
        timeout: 10000
        xcenter: selection.x + selection.width / 2
        ytip: combo.upPopup ? selection.y - props.u5 : selection.y + selection.height + props.u5
        message: combo.currentSelection
        maxWidth: props.u200
    }

    Rectangle {
        id: selector
        anchors { left: selection.right; top: selection.top }
        width: combo.comboSelectorWidth
        height: combo.comboHeight
        color: selectorMouse.containsMouse ? combo.hoverColor : combo.selectorColor
        Rectangle {
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom; topMargin: props.u10
                      bottomMargin: props.u10 }
            width: 1
            color: "#E3E7EC"
        }
        Column {
            anchors.centerIn: parent
            Image { source: "qrc:/assets/arrow-up.png" }
            Image { source: "qrc:/assets/arrow-down.png" }
        }
        MouseArea {
            id: selectorMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: combo.openList()
        }
    }

    LockToggle {
        id: lockToggle
        visible: combo.lockEnabled && !combo.isLockFixed
        enabled: combo.lockActive
        opacity: combo.lockActive ? 1.0 : 0.5
        anchors { left: selector.right; leftMargin: combo.comboEdgeWidth + height / 2
                  verticalCenter: selector.verticalCenter }
        superItem: combo
        state: combo.isLocked ? "LOCKED" : "UNLOCKED"
        tooltipTitle: combo.lockTooltipTitle
        tooltipMessage: combo.lockTooltipMessage
    }

    // The pop-up lists lie above the whole window; a click beside them closes them.
    Item {
        id: overlay
        parent: combo.Window.contentItem
        anchors.fill: parent
        visible: mainList.isOpen
        z: 10000

        MouseArea {
            anchors.fill: parent
            onClicked: mainList.close()
        }
        PopupListView {
            id: mainList
            objectName: "comboList"
            combo: combo
            childList: childList
            nameTip: listTip
            maximumHeight: combo.maximumHeight
        }
        PopupListView {
            id: childList
            combo: combo
            parentList: mainList
            width: props.u250
            nameTip: listTip
            maximumHeight: combo.maximumHeight
        }
        ToolTip {
            id: listTip
            objectName: "comboListTip"
            timeout: 10000
            maxWidth: props.u200
        }
    }
}
