import QtQuick 2.3

// A value of a form: grey, bold; readable on the light pages and cards.
Text {
    color: "#4F535B"
    font.family: robotoBold.name
    font.bold: true
    font.pixelSize: props.FT_18
    elide: Text.ElideRight
}
