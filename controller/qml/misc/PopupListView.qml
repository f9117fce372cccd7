import QtQuick 2.3
import "qrc:/qml/script.js" as Script

// The pop-up list of a combo box. A row with a child list opens that list
// beside it; a row without one reports combo.selectionChanged(value, label)
// and closes the lists.
Rectangle {
    id: popup

    property var combo: null
    property var parentList: null
    property var childList: null
    property real itemHeight: props.u50
    property real maximumHeight: props.u300
    property alias model: rows
    readonly property alias count: rows.count
    // Open by the combo's wish; the list shows while its overlay does.
    property bool isOpen: false
    // The tip that shows a shortened row whole (a ToolTip beside the list, not clipped by it).
    property var nameTip: null

    visible: isOpen
    height: Math.min(rows.count * itemHeight + 2, maximumHeight)
    radius: 8
    color: "white"
    border.color: "#CCCCCC"
    clip: true

    function open() {
        isOpen = true
    }

    function close() {
        if (nameTip)
            nameTip.hide()
        if (childList)
            childList.close()
        for (var i = 0; i < rows.count; ++i)
            rows.setProperty(i, "selected", false)
        isOpen = false
    }

    // A shortened row under the pointer (list coordinates) shows whole in the tip.
    function showTipAt(x, y) {
        if (!nameTip)
            return
        var row = list.itemAt(x, y + list.contentY)
        if (!row || !row.shortened) {
            nameTip.hide()
            return
        }
        var p = row.mapToItem(nameTip.parent, row.width / 2, 0)
        nameTip.message = row.label
        nameTip.xcenter = p.x
        nameTip.ytip = p.y
        nameTip.activate()
    }

    function closeAll() {
        close()
        if (parentList)
            parentList.closeAll()
    }

    // A row without value, label or child list (the custom illuminants of an
    // empty folder) stands for "nothing to choose".
    function isEmptyRow(r) {
        return !r || (r.value === "" && r.label === "" && r.child === "")
    }

    function rowClicked(index) {
        if (isEmptyRow(rows.get(index)))
            return
        var wasSelected = rows.get(index).selected
        for (var i = 0; i < rows.count; ++i)
            rows.setProperty(i, "selected", false)
        if (wasSelected) {
            if (childList)
                childList.close()
            return
        }
        rows.setProperty(index, "selected", true)
        var r = rows.get(index)
        if (r.child !== "" && childList) {
            childList.close()
            var msg = { model: childList.model, listName: r.child }
            Script.initStaticListModel(msg)
            childList.x = popup.x + popup.width - 2
            childList.y = popup.y + index * itemHeight - list.contentY
            childList.open()
            return
        }
        if (childList)
            childList.close()
        var value = r.value
        var label = r.label
        closeAll()
        if (combo)
            combo.selectionChanged(value, label)
    }

    ListModel { id: rows }

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 1
        model: rows
        boundsBehavior: Flickable.StopAtBounds
        delegate: Rectangle {
            id: rowItem
            readonly property bool shortened: rowLabel.truncated
            readonly property string label: model.label
            width: list.width
            height: popup.itemHeight
            color: model.selected ? "#D3D7DC" : (rowMouse.containsMouse && !popup.isEmptyRow(model) ? "#E3E7EC" : "white")
            LabelContent {
                id: rowLabel
                anchors { left: parent.left; leftMargin: props.u20; right: moreImage.visible ? moreImage.left : parent.right
                          rightMargin: props.u10; verticalCenter: parent.verticalCenter }
                text: popup.isEmptyRow(model) ? qsTr("None available") : model.label
                color: popup.isEmptyRow(model) ? "#5F5F5F" : "#1C1F27"
                elide: popup.combo ? popup.combo.textElide : Text.ElideRight
            }
            Image {
                id: moreImage
                visible: model.child !== ""
                anchors { right: parent.right; rightMargin: props.u15; verticalCenter: parent.verticalCenter }
                source: (rowMouse.containsMouse || model.selected) ? "qrc:/assets/icon-more-white.png"
                                                                   : "qrc:/assets/icon-more-dark.png"
                Rectangle {
                    z: -1
                    anchors.centerIn: parent
                    width: parent.width + 8
                    height: width
                    radius: width / 2
                    color: "#1C1F27"
                    visible: rowMouse.containsMouse || model.selected
                }
            }
            MouseArea {
                id: rowMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: popup.isEmptyRow(model) ? Qt.ArrowCursor : Qt.PointingHandCursor
                onClicked: popup.rowClicked(index)
            }
        }
    }

    // Leaving the list hides it unless its child list is open.
    MouseArea {
        id: leaveWatch
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onExited: {
            leaveTimer.restart()
            if (popup.nameTip)
                popup.nameTip.hide()
        }
        onEntered: leaveTimer.stop()
        onPositionChanged: popup.showTipAt(mouse.x - list.x, mouse.y - list.y)
    }
    Timer {
        id: leaveTimer
        interval: 300
        onTriggered: {
            if (!popup.isOpen || leaveWatch.containsMouse)
                return
            if (popup.childList && popup.childList.isOpen)
                return
            popup.close()
        }
    }

    ScrollBar {
        flickable: list
    }
}
