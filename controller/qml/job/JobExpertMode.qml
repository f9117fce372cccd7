import QtQuick 2.3
import QtQuick.XmlListModel 2.0
import "qrc:/qml/script.js" as Script
import "../misc"

// The expert settings of the current job in tabs by profile kind, one combo
// box per setting. processMode: the temporary settings of the profiling page,
// without locking.
Item {
    id: view

    property bool processMode: false
    // Hears settingsChanged() after each value change (the set bar).
    property var setBar: null
    // The query whose rows the list holds: a tab just chosen shows no rows
    // until its own are read, never the rows of the tab before.
    property string readQuery: ""

    readonly property string expertXml: {
        var xml = processMode ? currentJob.expertTrimmed : currentJob.expert
        return xml === undefined ? "" : xml
    }

    function init() {
        tabs.init()
    }

    ExpertModeToggle {
        id: tabs
        objectName: "expertTabs"
        processMode: view.processMode
        anchors.horizontalCenter: parent.horizontalCenter
        y: props.u10
    }

    XmlListModel {
        id: expertModel
        xml: view.expertXml
        query: tabs.state === "CAMERA" ? "/expertSettings/itemCamera"
             : tabs.state === "C1" ? "/expertSettings/itemC1"
             : tabs.state === "ICC" ? "/expertSettings/itemIcc"
             : "/expertSettings/itemAll"
        XmlRole { name: "name"; query: "name/string()" }
        XmlRole { name: "value"; query: "value/string()" }
        XmlRole { name: "index"; query: "index/number()" }
        XmlRole { name: "locked"; query: "locked/string()" }
        XmlRole { name: "lockFixed"; query: "lockFixed/string()" }
        onStatusChanged: {
            if (status === XmlListModel.Ready)
                view.readQuery = query
        }
    }

    GridView {
        id: grid
        objectName: "expertGrid"
        visible: expertModel.query === view.readQuery
        anchors { top: tabs.bottom; topMargin: props.u30; bottom: parent.bottom
                  horizontalCenter: parent.horizontalCenter }
        width: Math.max(cellWidth, Math.floor((view.width - props.u60) / cellWidth) * cellWidth)
        clip: true
        cellWidth: props.u500
        cellHeight: props.u125
        model: expertModel
        delegate: Item {
            id: cell
            objectName: "expertCell_" + model.name
            width: grid.cellWidth
            height: grid.cellHeight

            readonly property string settingName: model.name

            function valueChanged(value) {
                OstrelQt.expertParamChanged(settingName, value, view.processMode)
                if (view.setBar)
                    view.setBar.settingsChanged()
            }

            function lockChanged(locked) {
                if (!view.processMode)
                    OstrelQt.expertParamLockChanged(settingName, locked)
            }

            ComboBoxLock {
                id: comboBox
                objectName: "expertCombo_" + model.name
                x: props.u30
                superItem: cell
                dataProvider: "cb" + model.name
                currentSelection: Script.getLabelFromValue("cb" + model.name, model.value)
                isLocked: model.locked === "true"
                isLockFixed: model.lockFixed === "true"
                lockActive: !view.processMode
                lockTooltipTitle: qsTr("Parameter is locked")
                lockTooltipMessage: qsTr("The parameter won't be changeable during the job procedure.")
            }
        }
        footer: NoMoreJobs {
            width: grid.width
            text: qsTr("NO MORE PARAMETERS")
        }
    }

    ScrollBar {
        flickable: grid
    }
}
