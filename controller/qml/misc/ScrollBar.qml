import QtQuick 2.3

// A vertical scroll bar on the right edge of a flickable, shown only while
// its content is taller than it.
Item {
    id: scrollBar

    property var flickable: null
    property real handleSize: 5

    readonly property real contentHeight: flickable ? flickable.contentHeight : 0
    readonly property real viewHeight: flickable ? flickable.height : 0
    readonly property real maxContentY: flickable ? Math.max(0, contentHeight - viewHeight + flickable.originY) : 0
    readonly property real minContentY: flickable ? flickable.originY : 0
    readonly property real handleHeight: contentHeight > 0 ? Math.max(20, height * viewHeight / contentHeight) : 20

    visible: flickable !== null && contentHeight > viewHeight
    width: handleSize + props.u10
    anchors { right: flickable ? flickable.right : undefined; top: flickable ? flickable.top : undefined
              bottom: flickable ? flickable.bottom : undefined }

    function scrollTo(contentY) {
        flickable.contentY = Math.max(minContentY, Math.min(maxContentY, contentY))
    }

    // Clicks at the top or bottom end scroll by a quarter of the height; a
    // click elsewhere in the groove jumps there.
    MouseArea {
        anchors.fill: parent
        onClicked: {
            var endZone = scrollBar.handleHeight / 2
            if (mouse.y < endZone)
                scrollBar.scrollTo(scrollBar.flickable.contentY - scrollBar.viewHeight / 4)
            else if (mouse.y > scrollBar.height - endZone)
                scrollBar.scrollTo(scrollBar.flickable.contentY + scrollBar.viewHeight / 4)
            else
                scrollBar.scrollTo(scrollBar.minContentY + (mouse.y - scrollBar.handleHeight / 2)
                                   / Math.max(1, scrollBar.height - scrollBar.handleHeight)
                                   * (scrollBar.maxContentY - scrollBar.minContentY))
        }
    }

    Rectangle {
        id: handle
        x: scrollBar.width - width - 2
        width: scrollBar.handleSize
        height: scrollBar.handleHeight
        radius: width / 2
        color: dragArea.pressed ? "blue" : "black"
        opacity: (scrollBar.flickable && scrollBar.flickable.moving) || dragArea.pressed ? 0.65 : 0.35
        y: scrollBar.maxContentY > scrollBar.minContentY
           ? (scrollBar.flickable.contentY - scrollBar.minContentY) / (scrollBar.maxContentY - scrollBar.minContentY)
             * (scrollBar.height - height)
           : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }

        MouseArea {
            id: dragArea
            anchors.fill: parent
            anchors.margins: -4
            property real pressY: 0
            property real pressContentY: 0
            onPressed: {
                pressY = mapToItem(scrollBar, mouse.x, mouse.y).y
                pressContentY = scrollBar.flickable.contentY
            }
            onPositionChanged: {
                var dy = mapToItem(scrollBar, mouse.x, mouse.y).y - pressY
                var track = Math.max(1, scrollBar.height - handle.height)
                scrollBar.scrollTo(pressContentY + dy / track * (scrollBar.maxContentY - scrollBar.minContentY))
            }
        }
    }
}
