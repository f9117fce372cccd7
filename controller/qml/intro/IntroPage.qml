import QtQuick 2.3
import "qrc:/qml/script.js" as Script
import "../bottom"

// An intro page of three columns: picture, title and text each.
Rectangle {
    id: page
    objectName: "introPage"

    property int pageNumber: 1
    property var columnTitles: ["", "", ""]
    property var columnTexts: ["", "", ""]
    property var columnImages: ["", "", ""]

    color: "#EDF1F2"
    state: "PAGE1"

    // page: 1 to 4; titles, texts and images: three each.
    function show(page, titles, texts, images) {
        pageNumber = page
        state = "PAGE" + page
        columnTitles = titles
        columnTexts = texts
        columnImages = images
        visible = true
    }

    Row {
        anchors { top: parent.top; left: parent.left; right: parent.right }
        Repeater {
            model: 3
            Item {
                width: page.width / 3
                height: page.height - bottomBar.height
                Image {
                    id: picture
                    objectName: "introPicture"
                    width: parent.width
                    height: width * 364 / 394
                    // In the window's language, the one chosen at start.
                    source: Script.introPictureInLanguage(page.columnImages[index], Qt.locale().name)
                    fillMode: Image.PreserveAspectCrop
                    smooth: true
                }
                Text {
                    id: columnTitle
                    anchors { top: picture.bottom; topMargin: props.u25; left: parent.left; right: parent.right
                              leftMargin: props.u40; rightMargin: props.u40 }
                    text: page.columnTitles[index]
                    color: "#1C1F27"
                    elide: Text.ElideRight
                    font.family: robotoBold.name
                    font.bold: true
                    font.pixelSize: props.FT_24
                }
                Text {
                    anchors { top: columnTitle.top; topMargin: props.u50; left: parent.left; right: parent.right
                              leftMargin: props.u40; rightMargin: props.u40 }
                    text: page.columnTexts[index]
                    color: "#1C1F27"
                    wrapMode: Text.WordWrap
                    lineHeight: 1.3
                    font.family: robotoLight.name
                    font.weight: Font.Light
                    font.pixelSize: props.FT_14
                }
            }
        }
    }

    BottomIntroPage {
        id: bottomBar
        currentPage: page.pageNumber
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }

    states: [
        State { name: "PAGE1" },
        State { name: "PAGE2" },
        State { name: "PAGE3" },
        State { name: "PAGE4" }
    ]
}
