import QtQuick 2.3
import QtQuick.Window 2.2
import QtQuick.Controls 1.2
import QtQuick.Layouts 1.1
import QtQuick.XmlListModel 2.0
import CppImage 1.0

// The main window: menu, intro, the list of enabled jobs and the workbench
// with the current job's shot and its patch grid.
ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    title: "OstrelRAW"
    width: props.u1200
    height: props.u800
    minimumWidth: props.u600
    minimumHeight: props.u400
    visible: true
    color: "#2f3136"

    property bool introShown: false

    menuBar: OstrelQt.isQMLMenuEnabled() ? qmlMenu : null

    MenuBar {
        id: qmlMenu
        Menu {
            title: "App"
            MenuItem {
                objectName: "preferencesMenuItem"
                text: qsTr("Preferences...")
                onTriggered: OstrelQt.menuAction_Preferences()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "quitMenuItem"
                text: qsTr("Quit")
                shortcut: StandardKey.Quit
                onTriggered: Qt.quit()
            }
        }
        Menu {
            title: qsTr("Help")
            MenuItem {
                text: qsTr("Search for Updates...")
                onTriggered: OstrelQt.menuAction_CheckForUpdates()
            }
            MenuItem {
                text: qsTr("Support...")
                onTriggered: OstrelQt.menuAction_Support()
            }
            MenuItem {
                id: showIntroItem
                objectName: "showIntroMenuItem"
                text: qsTr("Show Intro")
                checkable: true
                onTriggered: OstrelQt.menuAction_switchIntro()
            }
            MenuItem {
                text: qsTr("About Korvelmark OstrelRAW")
                onTriggered: OstrelQt.menuAction_About()
            }
        }
    }

    Connections {
        target: OstrelQt
        function onSetShowIntroMessage(show) {
            OstrelQt.setEnabledIntro(show)
            mainWindow.introShown = show
            showIntroItem.checked = show
        }
    }

    XmlListModel {
        id: jobsModel
        xml: allEnabledJobs.xml
        query: "/jobs/job"
        XmlRole { name: "jobName"; query: "jobName/string()" }
        XmlRole { name: "targetsCount"; query: "targetsCount/string()" }
        XmlRole { name: "calculationSet"; query: "calculationSet/string()" }
    }

    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: props.u60
        color: "#1f2125"
        Text {
            anchors { left: parent.left; leftMargin: props.u25; verticalCenter: parent.verticalCenter }
            text: "OstrelRAW"
            color: "#f2f3f5"
            font.pixelSize: props.FT_24
            font.bold: true
        }
        Text {
            anchors { right: parent.right; rightMargin: props.u25; verticalCenter: parent.verticalCenter }
            text: qsTr("Version") + " " + OstrelQt.versionStr(2)
            color: "#9a9ea6"
            font.pixelSize: props.FT_14
        }
    }

    Item {
        id: intro
        objectName: "introPage"
        visible: mainWindow.introShown
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        Column {
            anchors.centerIn: parent
            width: props.u600
            spacing: props.u20
            Text {
                width: parent.width
                text: qsTr("Welcome to OstrelRAW")
                color: "#f2f3f5"
                font.pixelSize: props.FT_30
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: "#c4c7cc"
                font.pixelSize: props.FT_16
                text: qsTr("Photograph a colour chart under the light you want to profile, drop the raw shot on a job, and OstrelRAW builds a DNG camera profile or an ICC profile with its quality check.")
            }
            Button {
                objectName: "introContinueButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Continue")
                onClicked: mainWindow.introShown = false
            }
        }
    }

    Item {
        id: front
        objectName: "frontPage"
        visible: !mainWindow.introShown
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom
                  margins: props.u25 }
        Text {
            id: jobsTitle
            anchors { left: parent.left; top: parent.top }
            text: qsTr("Jobs")
            color: "#f2f3f5"
            font.pixelSize: props.FT_20
        }
        Text {
            anchors { left: parent.left; top: jobsTitle.bottom; topMargin: props.u20 }
            visible: jobsModel.count === 0
            text: qsTr("No jobs yet.")
            color: "#9a9ea6"
            font.pixelSize: props.FT_16
        }
        ListView {
            objectName: "jobsList"
            id: jobsList
            width: props.u300
            anchors { left: parent.left; top: jobsTitle.bottom; bottom: parent.bottom; topMargin: props.u15 }
            clip: true
            spacing: props.u5
            model: jobsModel
            delegate: Rectangle {
                width: ListView.view.width
                height: props.u60
                radius: props.u5
                color: index === allEnabledJobs.currentIndex ? "#4a5060" : "#3a3d43"
                Text {
                    anchors { left: parent.left; leftMargin: props.u15; top: parent.top; topMargin: props.u10 }
                    text: jobName
                    color: "#f2f3f5"
                    font.pixelSize: props.FT_16
                }
                Text {
                    anchors { left: parent.left; leftMargin: props.u15; bottom: parent.bottom; bottomMargin: props.u10 }
                    text: qsTr("Set") + ": " + calculationSet + "    "
                          + (Number(targetsCount) === 1 ? qsTr("1 target") : qsTr("%1 targets").arg(targetsCount))
                    color: "#9a9ea6"
                    font.pixelSize: props.FT_12
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: front.selectJob(index, "tileView")
                }
            }
        }

        // Makes the enabled job at index current and republishes it.
        function selectJob(index, origin) {
            if (OstrelQt.setCurrentEnabledJobByIndex(index, origin, false))
                OstrelQt.refreshCurrentJob4UI()
        }

        Rectangle {
            id: workbenchFrame
            anchors { left: jobsList.right; leftMargin: props.u20; right: parent.right; top: parent.top
                      bottom: status.top; bottomMargin: props.u10 }
            color: "#202225"
            border.color: dropArea.containsDrag ? "#8ab4f8" : "#3a3d43"

            CppImageWidget {
                id: workbench
                objectName: "workbench"
                anchors { fill: parent; margins: 1 }
            }
            Text {
                anchors.centerIn: parent
                visible: currentJob.currentTargetShots.indexOf("<shot") < 0
                text: qsTr("Drop a raw shot of the chart here")
                color: "#9a9ea6"
                font.pixelSize: props.FT_16
            }
            DropArea {
                id: dropArea
                anchors.fill: parent
                onDropped: {
                    if (!drop.hasUrls)
                        return
                    if (OstrelQt.setCurrentJob(currentJob.name, "dropped", false))
                        OstrelQt.refreshCurrentJob4UI()
                    for (var i = 0; i < drop.urls.length; ++i)
                        OstrelQt.dropShot(drop.urls[i].toString())
                }
            }
        }

        Text {
            id: status
            objectName: "workbenchStatus"
            anchors { left: workbenchFrame.left; right: parent.right; bottom: parent.bottom }
            elide: Text.ElideRight
            color: "#c4c7cc"
            font.pixelSize: props.FT_14
            text: currentJob.name
                  + (currentJob.imageProgress > 0 && currentJob.imageProgress < 100
                     ? "    " + qsTr("loading %1 %").arg(currentJob.imageProgress) : "")
                  + (workbench.deltaEStatistics !== "" ? "    " + workbench.deltaEStatistics.replace("\n", "  ") : "")
        }

        // The front page selects the first enabled job; a shot named on the
        // command line goes to its job 100 ms later.
        Component.onCompleted: {
            if (jobsModel.count > 0 || allEnabledJobs.xml.indexOf("<job") >= 0)
                selectJob(0, "FrontPage")
        }
    }
}
