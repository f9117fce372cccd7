import QtQuick 2.3

// A small image check box; a click inverts checked and emits toggled.
Image {
    id: box

    property bool checked: false
    // The white check mark for dark backgrounds.
    property bool white: false
    property string icon: ""

    signal toggled(bool checked)

    width: props.u20
    height: props.u20
    source: icon

    Image {
        anchors.centerIn: parent
        visible: box.checked
        source: box.white ? "qrc:/assets/icon-check-deltae-white.png" : "qrc:/assets/icon-check-deltae.png"
    }
    MouseArea {
        anchors.fill: parent
        anchors.margins: -4
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            box.checked = !box.checked
            box.toggled(box.checked)
        }
    }
}
