import QtQuick 2.3

// The card of the patch under the cursor: reference and profile colours,
// their Lab and LCh readings with the differences, and the patch's delta E
// between the shot's mean and maximum, each judged by a dot.
Item {
    id: card

    property var clientTarget: null

    readonly property bool isGrey: qaPatchInfo.isGrey === true
    readonly property real limLG: num(qaPatchInfo.limLG, 2)
    readonly property real limCG: num(qaPatchInfo.limCG, 2)
    readonly property real limEG: num(qaPatchInfo.limEG, 3)
    readonly property real limE1: num(qaPatchInfo.limE1, 5)
    readonly property real limE2: num(qaPatchInfo.limE2, 10)
    readonly property real delL: Math.abs(num(qaPatchInfo.delL, 0))
    readonly property real delC: Math.abs(num(qaPatchInfo.delC, 0))
    readonly property real delE: Math.abs(num(qaPatchInfo.delE, 0))
    // The card sits above the point in the lower half of the shot.
    readonly property bool above: clientTarget !== null && num(qaPatchInfo.y, 0) > clientTarget.height / 2

    // A number, or a reading in the window's language ("1,3" in German).
    function num(value, fallback) {
        if (value === undefined || value === "")
            return fallback
        var n = Number(value)
        if (isNaN(n) && typeof value === "string") {
            try {
                n = Number.fromLocaleString(Qt.locale(), value)
            } catch (e) {
                n = NaN
            }
        }
        return isNaN(n) ? fallback : n
    }

    function text(value) {
        return value === undefined ? "" : String(value)
    }

    function colour(value) {
        return value === undefined || value === "" ? "white" : value
    }

    function deltaEDot() {
        if (isGrey)
            return (delL <= limLG && delC <= limCG && delE <= limEG) ? "lightgreen" : "red"
        if (delE < limE1)
            return "lightgreen"
        return delE < limE2 ? "yellow" : "red"
    }

    // While a profile is compared the card shows its values, and says so.
    readonly property string compared: qaPatchInfo.comparedProfile === undefined ? "" : qaPatchInfo.comparedProfile

    visible: qaPatchInfo.visible === true
    width: props.u350
    height: props.u140 + (compared !== "" ? props.u25 : 0)
    x: num(qaPatchInfo.x, 0) - width / 2
    y: above ? num(qaPatchInfo.y, 0) - 10 - height : num(qaPatchInfo.y, 0) + 10
    z: 20

    Rectangle {
        x: 3
        y: 4
        width: parent.width
        height: parent.height
        radius: 16
        color: "#404040"
        opacity: 0.2
    }

    // The tip points at the patch: down from a card above it, up from a card below.
    Image {
        x: (card.width - width) / 2
        y: card.height
        visible: card.above
        source: "qrc:/assets/qa_tip.png"
    }
    Image {
        x: (card.width - width) / 2
        y: -height
        visible: !card.above
        source: "qrc:/assets/qa_tip_up.png"
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 16
        color: "#F0F0F0"
        clip: true

        Text {
            id: comparedLine
            objectName: "comparedProfileText"
            visible: card.compared !== ""
            x: props.u15
            y: props.u10
            width: parent.width - 2 * props.u15
            elide: Text.ElideMiddle
            color: "#1C1F27"
            font.family: robotoMedium.name
            font.pixelSize: props.FT_14
            text: qsTr("Values of the compared profile %1").arg(card.compared)
        }

        Column {
            id: swatches
            x: props.u15
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: comparedLine.visible ? props.u25 / 2 : 0
            spacing: 2
            Rectangle {
                width: props.u50
                height: props.u50
                color: card.colour(qaPatchInfo.refColor)
            }
            Rectangle {
                width: props.u50
                height: props.u50
                color: card.colour(qaPatchInfo.profColor)
            }
        }

        Column {
            id: table
            anchors { left: swatches.right; leftMargin: props.u15; right: parent.right; rightMargin: props.u15
                      verticalCenter: parent.verticalCenter
                      verticalCenterOffset: comparedLine.visible ? props.u25 / 2 : 0 }
            PatchInfoRow {
                header: true
                label: ""
                first: qsTr("Reference")
                middle: "\u0394"
                last: qsTr("Profile")
            }
            PatchInfoRow {
                shaded: true
                label: " L:"
                first: card.text(qaPatchInfo.refL)
                middle: card.text(qaPatchInfo.delL)
                last: card.text(qaPatchInfo.profL)
                dotVisible: card.isGrey
                dotColor: card.delL < card.limLG ? "lightgreen" : "red"
            }
            PatchInfoRow {
                label: " a:"
                first: card.text(qaPatchInfo.refA)
                middle: card.text(qaPatchInfo.delA)
                last: card.text(qaPatchInfo.profA)
            }
            PatchInfoRow {
                shaded: true
                label: " b:"
                first: card.text(qaPatchInfo.refB)
                middle: card.text(qaPatchInfo.delB)
                last: card.text(qaPatchInfo.profB)
            }
            PatchInfoRow {
                label: " C:"
                first: card.text(qaPatchInfo.refC)
                middle: card.text(qaPatchInfo.delC)
                last: card.text(qaPatchInfo.profC)
                dotVisible: card.isGrey
                dotColor: card.delC < card.limCG ? "lightgreen" : "red"
            }
            PatchInfoRow {
                shaded: true
                label: " H:"
                first: card.text(qaPatchInfo.refH)
                middle: card.text(qaPatchInfo.delH)
                last: card.text(qaPatchInfo.profH)
            }
            PatchInfoRow {
                label: "\u0394E:"
                first: card.text(qaPatchInfo.avgDE)
                middle: card.text(qaPatchInfo.delE)
                last: card.text(qaPatchInfo.maxDE)
                dotVisible: true
                dotColor: card.deltaEDot()
            }
        }
    }
}
