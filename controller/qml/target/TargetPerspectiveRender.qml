import QtQuick 2.12

// A target picture drawn as a waving sheet in perspective above its shadow.
// nextTargetAnimation() flies sheet and shadow in from the upper right,
// fadeAway() fades them out. Without OpenGL (software scene graph) the
// picture is drawn flat, tilted only.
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

    // Wave time, 0 to 2 pi.
    property real waveTime: 0
    readonly property bool shadersAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown
    // Colour factors of the half-tone: 0.6 on the tint's channels, else 0.5.
    readonly property vector3d tintFactors: ttint === "yellow" ? Qt.vector3d(0.6, 0.6, 0.5)
                                          : (ttint === "blue" ? Qt.vector3d(0.5, 0.5, 0.6) : Qt.vector3d(0.5, 0.5, 0.5))
    // Projected bounds of the flat sheet (left, top, right, bottom), mapped onto the item.
    readonly property vector4d sheetBounds: projectedBounds()

    // Sheet point (x, y in -1..1, lift z) as the shader moves and projects it.
    function project(x, y, z) {
        var a = -40 * Math.PI / 180
        var py = 0.8 * y
        var rx = x * Math.cos(a) - py * Math.sin(a)
        var ry = x * Math.sin(a) + py * Math.cos(a)
        var X = 1.5 * rx + 0.2
        var Y = 1.5 * ry + 2.3
        var Z = 1.5 * z - 4.5
        return Qt.point(3 * X / -Z, 3 * Y / -Z)
    }

    function projectedBounds() {
        var corners = [project(-1, -1, 0), project(1, -1, 0), project(1, 1, 0), project(-1, 1, 0)]
        var b = Qt.vector4d(corners[0].x, corners[0].y, corners[0].x, corners[0].y)
        for (var i = 1; i < 4; ++i) {
            b.x = Math.min(b.x, corners[i].x)
            b.y = Math.min(b.y, corners[i].y)
            b.z = Math.max(b.z, corners[i].x)
            b.w = Math.max(b.w, corners[i].y)
        }
        return b
    }

    function setOpacity(value) {
        sheet.opacity = value
        shadow.opacity = value
    }

    function fadeAway() {
        state = "FADEAWAY"
    }

    function nextTargetAnimation() {
        state = "BEFORENEXT"
    }

    // The sheet waves for two periods when it is shown, when its picture
    // changes and when the pointer comes over it; a window left alone draws
    // nothing (with software OpenGL every frame costs a core).
    property int waveLoops: 2

    function startWave() {
        if (render.visible && render.shadersAvailable)
            wave.restart()
    }

    onVisibleChanged: {
        if (visible)
            startWave()
        else
            wave.stop()
    }
    onTiconChanged: startWave()
    Component.onCompleted: startWave()

    NumberAnimation on waveTime {
        id: wave
        from: 0
        to: 2 * Math.PI
        duration: 3457
        loops: render.waveLoops
        running: false
    }

    HoverHandler {
        onHoveredChanged: {
            if (hovered)
                render.startWave()
        }
    }

    Image {
        id: shadowImage
        visible: false
        source: "qrc:/assets/shadow.png"
    }

    Image {
        id: picture
        visible: false
        source: render.ticon
        asynchronous: true
    }

    // The shadow in grey at half strength.
    ShaderEffect {
        id: shadow
        x: render.posx
        y: render.posy + render.shadowOffset
        width: render.sizew
        height: render.sizeh
        visible: render.shadersAvailable
        property variant source: shadowImage
        fragmentShader: "
            varying highp vec2 qt_TexCoord0;
            uniform sampler2D source;
            uniform lowp float qt_Opacity;
            void main() {
                lowp vec4 c = texture2D(source, qt_TexCoord0);
                lowp float grey = dot(c.rgb, vec3(0.344, 0.5, 0.156));
                gl_FragColor = vec4(vec3(grey), c.a) * 0.5 * qt_Opacity;
            }"
    }

    ShaderEffect {
        id: sheet
        x: render.posx
        y: render.posy
        width: render.sizew
        height: render.sizeh
        visible: render.shadersAvailable
        mesh: Qt.size(24, 24)
        transform: Rotation {
            origin.x: render.sizew / 2
            origin.y: render.sizeh / 2
            axis { x: 1; y: 0; z: 0 }
            angle: 40
        }
        property variant source: picture
        property real t: render.waveTime
        property real w: width
        property real h: height
        property vector4d bounds: render.sheetBounds
        property vector3d k: render.tintFactors
        property real halftone: render.halftone ? 1.0 : 0.0
        vertexShader: "
            uniform highp mat4 qt_Matrix;
            uniform highp float t;
            uniform highp float w;
            uniform highp float h;
            uniform highp vec4 bounds;
            attribute highp vec4 qt_Vertex;
            attribute highp vec2 qt_MultiTexCoord0;
            varying highp vec2 qt_TexCoord0;
            void main() {
                qt_TexCoord0 = qt_MultiTexCoord0;
                highp float x = qt_MultiTexCoord0.x * 2.0 - 1.0;
                highp float y = (1.0 - qt_MultiTexCoord0.y * 2.0) * 0.8;
                highp float z = 0.05 * cos(5.0 * x + t);
                highp float a = radians(-40.0);
                highp vec3 p = vec3(x * cos(a) - y * sin(a), x * sin(a) + y * cos(a), z) * 1.5
                             + vec3(0.2, 2.3, -4.5);
                highp vec2 s = 3.0 * p.xy / -p.z;
                highp vec2 item = vec2((s.x - bounds.x) / (bounds.z - bounds.x) * w,
                                       (bounds.w - s.y) / (bounds.w - bounds.y) * h);
                gl_Position = qt_Matrix * vec4(item, 0.0, 1.0);
            }"
        fragmentShader: "
            varying highp vec2 qt_TexCoord0;
            uniform sampler2D source;
            uniform lowp float qt_Opacity;
            uniform lowp vec3 k;
            uniform lowp float halftone;
            void main() {
                lowp vec4 c = texture2D(source, qt_TexCoord0);
                lowp vec3 toned = (c.rgb + vec3(1.0)) * k * c.a;
                gl_FragColor = vec4(mix(c.rgb, toned, halftone), c.a) * qt_Opacity;
            }"
    }

    // The same picture drawn flat where shaders are not available.
    Image {
        id: flatSheet
        visible: !render.shadersAvailable
        x: render.posx
        y: render.posy
        width: render.sizew
        height: render.sizeh
        opacity: sheet.opacity
        source: render.ticon
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        transform: Rotation {
            origin.x: render.sizew / 2
            origin.y: render.sizeh / 2
            axis { x: 1; y: 0; z: 0 }
            angle: 40
        }
    }

    state: "IDLE"
    states: [
        State { name: "IDLE" },
        State { name: "BEFORENEXT" },
        State { name: "NEXT" },
        State { name: "FADEAWAY" }
    ]

    // The animations run on their own: the states pass on to IDLE at once.
    onStateChanged: {
        if (state === "BEFORENEXT") {
            fadeOut.stop()
            moveIn.restart()
            state = "NEXT"
        } else if (state === "FADEAWAY") {
            moveIn.stop()
            fadeOut.restart()
            state = "IDLE"
        } else if (state === "NEXT") {
            state = "IDLE"
        }
    }

    ParallelAnimation {
        id: moveIn
        ScriptAction { script: render.setOpacity(1) }
        NumberAnimation { targets: [sheet, flatSheet]; property: "x"; from: render.posx + render.moveInOffsetX
                          to: render.posx; duration: render.moveInTime; easing.type: Easing.OutBounce }
        NumberAnimation { targets: [sheet, flatSheet]; property: "y"; from: render.posy - render.moveInOffsetY
                          to: render.posy; duration: render.moveInTime; easing.type: Easing.OutBounce }
        NumberAnimation { target: shadow; property: "x"; from: render.posx + render.moveInOffsetX; to: render.posx
                          duration: render.moveInTime; easing.type: Easing.OutBounce }
        NumberAnimation { target: shadow; property: "y"; from: render.posy + render.shadowOffset - render.moveInOffsetY
                          to: render.posy + render.shadowOffset; duration: render.moveInTime; easing.type: Easing.OutBounce }
    }

    ParallelAnimation {
        id: fadeOut
        NumberAnimation { targets: [sheet, shadow]; property: "opacity"; from: 1; to: 0; duration: 900
                          easing.type: Easing.InOutQuad }
    }
}
