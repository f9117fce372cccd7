import QtQuick 2.3

// The caption above a value: black, bold, spaced.
Text {
    color: "#1C1F27"
    font.family: robotoBold.name
    font.bold: true
    font.pixelSize: props.FT_14
    font.letterSpacing: 2
    elide: Text.ElideRight
}
