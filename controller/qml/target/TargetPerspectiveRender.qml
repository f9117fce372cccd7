import QtQuick 2.3
import QtGraphicalEffects 1.0

// A target picture lying tilted above its shadow. nextTargetAnimation() flies
// it in from the upper right, fadeAway() fades it out.
Item {
    id: render

    property real posx: 0
    property real posy: 0
    property real shadowOffset: 0
    property real sizew: 0
    property real sizeh: 0
    property string ticon: ""
    property string ttint: ""
    property bool halftone: true
    property int moveInTime: 1500
    property real moveInOffsetX: 800
    property real moveInOffsetY: 450

    state: "IDLE"

    function setOpacity(value) {
        sheet.opacity = value
        shadowImage.opacity = value * 0.5
    }

    function fadeAway() {
        state = "FADEAWAY"
    }

    function nextTargetAnimation() {
        state = "BEFORENEXT"
    }

    Image {
        id: shadowImage
        x: render.posx
        y: render.posy + render.shadowOffset
        width: render.sizew
        height: render.sizeh
        source: "qrc:/assets/shadow.png"
        opacity: 0.5
    }

    Item {
        id: sheet
        x: render.posx
        y: render.posy
        width: render.sizew
        height: render.sizeh
        transform: Rotation {
            origin.x: sheet.width / 2
            origin.y: sheet.height
            axis { x: 1; y: 0; z: 0 }
            angle: 40
        }
        Image {
            id: picture
            anchors.fill: parent
            source: render.ticon
            fillMode: Image.Stretch
            asynchronous: true
            smooth: true
        }
        ColorOverlay {
            anchors.fill: picture
            source: picture
            visible: render.halftone && (render.ttint === "yellow" || render.ttint === "blue")
            color: render.ttint === "yellow" ? "#66FFFF00" : "#660000FF"
        }
    }

    onStateChanged: {
        if (state === "BEFORENEXT") {
            sheet.x = render.posx + moveInOffsetX
            sheet.y = render.posy - moveInOffsetY
            shadowImage.x = render.posx + moveInOffsetX
            shadowImage.y = render.posy + render.shadowOffset - moveInOffsetY
            setOpacity(1)
            state = "NEXT"
        }
    }

    states: [
        State { name: "IDLE" },
        State { name: "BEFORENEXT" },
        State { name: "NEXT" },
        State { name: "FADEAWAY" }
    ]
    transitions: [
        Transition {
            to: "NEXT"
            SequentialAnimation {
                ParallelAnimation {
                    NumberAnimation { target: sheet; property: "x"; to: render.posx; duration: render.moveInTime; easing.type: Easing.OutBounce }
                    NumberAnimation { target: sheet; property: "y"; to: render.posy; duration: render.moveInTime; easing.type: Easing.OutBounce }
                    NumberAnimation { target: shadowImage; property: "x"; to: render.posx; duration: render.moveInTime; easing.type: Easing.OutBounce }
                    NumberAnimation { target: shadowImage; property: "y"; to: render.posy + render.shadowOffset; duration: render.moveInTime; easing.type: Easing.OutBounce }
                }
                ScriptAction { script: render.state = "IDLE" }
            }
        },
        Transition {
            to: "FADEAWAY"
            SequentialAnimation {
                ParallelAnimation {
                    NumberAnimation { target: sheet; property: "opacity"; from: 1; to: 0; duration: 900; easing.type: Easing.InOutQuad }
                    NumberAnimation { target: shadowImage; property: "opacity"; from: 0.5; to: 0; duration: 900; easing.type: Easing.InOutQuad }
                }
                ScriptAction { script: render.state = "IDLE" }
            }
        }
    ]
}
