import QtQuick 2.3

// A value of a form: grey, bold.
Text {
    color: "#A8A8A8"
    font.family: robotoBold.name
    font.bold: true
    font.pixelSize: props.FT_18
    elide: Text.ElideRight
}
