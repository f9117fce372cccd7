import QtQuick 2.3
import "../misc"

// The enabled jobs as a vertical list.
Rectangle {
    id: page
    objectName: "jobsSlide"

    color: "#E3E7EC"

    JobsXmlModel {
        id: jobsModel
        xml: allEnabledJobs.xml === undefined ? "" : allEnabledJobs.xml
    }

    ListView {
        id: list
        objectName: "jobsList"
        anchors.fill: parent
        clip: true
        cacheBuffer: 2000
        model: jobsModel
        delegate: JobInfoSlide {
            width: list.width
            jobName: model.jobname
            isEnabled: model._isEnabled
            jobModel: model._model
            reference: model.reference
            calculationSet: model.calculationSet
            qcSet: model.qcSet
            icon: "image://targets/" + model.jobname + ".0"
            fallbackIcon: model.targetIcon
            targetsCount: Number(model._targetsCount)
            isC1InsteadOfDCP: model._isC1InsteadOfDCP === "true"
        }
        footer: NoMoreJobs {
            width: list.width
        }
    }

    ScrollBar {
        flickable: list
    }
}
