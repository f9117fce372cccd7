import QtQuick 2.3

// A dark tip box centred on xcenter above (or below) ytip, its text wrapped
// within widest. With insideParent it is moved sideways to lie whole within
// its parent, the tip still pointing at xcenter. activate() shows it for
// timeout ms; activating it while it is shown changes nothing.
Item {
    id: tip

    property real xcenter: 0
    property real ytip: 0
    property string title: ""
    property string message: ""
    property int timeout: 2000
    property real maxWidth: 200
    property bool isAbove: true
    property real widest: props.u400
    property bool insideParent: false

    readonly property real margin: props.u10
    readonly property real room: insideParent && parent ? parent.width - 2 * margin : widest
    readonly property real boxWidth: Math.min(Math.max(maxWidth, Math.max(titleMeasure.implicitWidth,
                                                                          messageMeasure.implicitWidth) + props.u40),
                                              widest, room)
    readonly property real leftEdge: xcenter - width / 2
    readonly property real shift: !insideParent || !parent ? 0
                                  : (leftEdge < margin ? margin - leftEdge
                                                       : Math.min(0, parent.width - margin - leftEdge - width))

    z: 1000
    width: boxWidth
    height: box.height + tipImage.height
    x: leftEdge + shift
    y: isAbove ? ytip - height : ytip
    state: "HIDDEN"

    function activate() {
        if (state === "ACTIVATED")
            return
        state = "ACTIVATED"
        showTimer.restart()
    }

    function hide() {
        showTimer.stop()
        state = "HIDDEN"
    }

    Text { id: titleMeasure; visible: false; text: tip.title; font.family: robotoBold.name; font.bold: true; font.pixelSize: props.FT_14 }
    Text { id: messageMeasure; visible: false; text: tip.message; font.family: robotoRegular.name; font.pixelSize: props.FT_13 }

    Rectangle {
        id: box
        y: tip.isAbove ? 0 : tipImage.height
        width: tip.width
        height: column.height + props.u30
        radius: 9
        color: "#1C1F27"
        Column {
            id: column
            x: props.u20
            y: props.u15
            width: box.width - props.u40
            spacing: props.u5
            Text {
                width: parent.width
                visible: tip.title !== ""
                text: tip.title
                color: "white"
                wrapMode: Text.WordWrap
                font.family: robotoBold.name
                font.bold: true
                font.pixelSize: props.FT_14
            }
            Text {
                width: parent.width
                visible: tip.message !== ""
                text: tip.message
                color: "#A8A8A8"
                wrapMode: Text.WordWrap
                font.family: robotoRegular.name
                font.pixelSize: props.FT_13
            }
        }
    }

    Image {
        id: tipImage
        source: tip.isAbove ? "qrc:/assets/tooltip_tip.png" : "qrc:/assets/tooltip_tip_up.png"
        x: Math.max(box.radius, Math.min(tip.width - width - box.radius, (tip.width - width) / 2 - tip.shift))
        y: tip.isAbove ? box.height : 0
    }

    Timer {
        id: showTimer
        interval: tip.timeout
        onTriggered: tip.state = "HIDDEN"
    }

    states: [
        State { name: "HIDDEN"; PropertyChanges { target: tip; opacity: 0; visible: false } },
        State { name: "ACTIVATED"; PropertyChanges { target: tip; opacity: 1; visible: true } }
    ]
    transitions: [
        Transition {
            to: "ACTIVATED"
            SequentialAnimation {
                PropertyAction { target: tip; property: "visible"; value: true }
                NumberAnimation { target: tip; property: "opacity"; duration: 100 }
            }
        },
        Transition {
            to: "HIDDEN"
            SequentialAnimation {
                NumberAnimation { target: tip; property: "opacity"; duration: 500 }
                PropertyAction { target: tip; property: "visible"; value: false }
            }
        }
    ]
}
