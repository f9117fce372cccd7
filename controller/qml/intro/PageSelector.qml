import QtQuick 2.3
import "qrc:/qml/script.js" as Script

// One dot per intro page (0, 1 and 3); the dot of the shown page is hollow.
Item {
    id: selector

    property int currentPage: 0

    width: props.u30 * 4
    height: props.u10 + 4

    Repeater {
        model: [0, 1, 3]
        Rectangle {
            x: index * props.u30
            width: props.u10 + 4
            height: width
            radius: width / 2
            border.width: 2
            border.color: modelData === selector.currentPage ? "#1C1F27" : "#CBD1D7"
            color: modelData === selector.currentPage ? "transparent" : "#CBD1D7"
            MouseArea {
                anchors.fill: parent
                anchors.margins: -6
                cursorShape: Qt.PointingHandCursor
                onClicked: Script.goIntroPage(modelData)
            }
        }
    }
}
