import QtQuick 2.3
import QtQml.Models 2.1
import "qrc:/qml/script.js" as Script
import "../misc"
import "../bottom"

// The manage page: every job as a tile, ordered by drag and drop in manual
// sorting, with edit, duplicate, delete, the on/off switch and NEW.
Rectangle {
    id: page
    objectName: "manageJobs"

    color: "#E3E7EC"

    function show() {
        visible = true
        var index = allJobs.currentIndex === undefined ? -1 : allJobs.currentIndex
        if (index >= 0)
            grid.positionViewAtIndex(index, GridView.Contain)
    }

    function editJob(name) {
        if (OstrelQt.setCurrentJob(name, "edit", false))
            OstrelQt.refreshCurrentJob4UI()
        Script.goSelectTargets()
    }

    function duplicateJob(name) {
        duplicateAlert.sourceName = name
        duplicateAlert.nameText = name + " " + qsTr("Copy")
        duplicateAlert.visible = true
        duplicateAlert.selectName()
    }

    function deleteJob(name) {
        deleteAlert.jobName = name
        deleteAlert.titleText = qsTr("DELETE JOB \"%1\"").arg(name)
        deleteAlert.visible = true
    }

    JobsXmlModel {
        id: jobsModel
        xml: allJobs.xml === undefined ? "" : allJobs.xml
    }

    DelegateModel {
        id: visualModel
        model: jobsModel
        delegate: MouseArea {
            id: cell
            objectName: "jobTileCell"

            readonly property int visualIndex: DelegateModel.itemsIndex
            readonly property string jobName: model.jobname

            width: grid.cellWidth
            height: grid.cellHeight
            hoverEnabled: true
            preventStealing: tile.moveMode
            drag.target: tile.moveMode ? tile : undefined

            onPressed: OstrelQt.movedJobReset()
            onClicked: {
                if (OstrelQt.setCurrentJob(jobName, "tileView", false))
                    OstrelQt.refreshCurrentJob4UI()
            }
            onReleased: {
                if (tile.moveMode)
                    OstrelQt.movedJobNow()
                tile.moveMode = false
            }
            // Near the bottom or above the top the grid scrolls while a tile is dragged.
            onPositionChanged: {
                if (!drag.active)
                    return
                var y = mapToItem(grid, mouse.x, mouse.y).y
                var maxY = Math.max(0, grid.contentHeight - grid.height)
                if (y > grid.height - props.u200)
                    grid.contentY = Math.min(maxY, grid.contentY + props.u25)
                else if (y < 0)
                    grid.contentY = Math.max(0, grid.contentY - props.u25)
            }

            JobTileView {
                id: tile
                pageItem: page
                jobName: model.jobname
                isEnabled: model._isEnabled
                jobModel: model._model
                icon: model.targetIcon
                targetsCount: Number(model._targetsCount)
                isC1InsteadOfDCP: model._isC1InsteadOfDCP === "true"
                fileUnreadable: model._isUnreadable
                hovered: cell.containsMouse
                anchors { horizontalCenter: parent.horizontalCenter; verticalCenter: parent.verticalCenter }

                Drag.active: cell.drag.active
                Drag.source: cell
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2

                states: State {
                    when: tile.Drag.active
                    ParentChange { target: tile; parent: grid }
                    AnchorChanges { target: tile; anchors.horizontalCenter: undefined; anchors.verticalCenter: undefined }
                    PropertyChanges { target: tile; z: 100 }
                }
            }

            DropArea {
                anchors.fill: parent
                onEntered: {
                    var from = drag.source.visualIndex
                    var to = cell.visualIndex
                    if (from === to)
                        return
                    OstrelQt.movedJobPrepare(drag.source.jobName, from, to)
                    visualModel.items.move(from, to)
                }
            }
        }
    }

    GridView {
        id: grid
        objectName: "manageGrid"
        anchors { fill: parent; leftMargin: Math.max(0, (parent.width - Math.floor(parent.width / cellWidth) * cellWidth) / 2)
                  topMargin: props.u20; bottomMargin: bottomBar.height }
        clip: true
        cellWidth: props.u280
        cellHeight: props.u330
        model: visualModel
        footer: NoMoreJobs {
            width: grid.width
        }
    }

    ScrollBar {
        flickable: grid
    }

    BottomBar {
        id: bottomBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }

    // The confirmations' handlers.
    QtObject {
        id: alertHandler
        function deleteJob() {
            OstrelQt.deleteJob(deleteAlert.jobName)
        }
        function duplicateJob(newName) {
            return OstrelQt.duplicateJob(duplicateAlert.sourceName, newName)
        }
    }

    AlertDeleteJob {
        id: deleteAlert
        objectName: "deleteJobAlert"
        property string jobName: ""
        superItem: alertHandler
    }

    AlertDuplicateJob {
        id: duplicateAlert
        objectName: "duplicateJobAlert"
        property string sourceName: ""
        superItem: alertHandler
    }
}
