import QtQuick 2.3
import QtQuick.XmlListModel 2.0

// The jobs of a jobs XML ("allJobs.xml" or "allEnabledJobs.xml"), one row per job.
XmlListModel {
    query: "/jobs/job"
    XmlRole { name: "jobname"; query: "jobName/string()" }
    XmlRole { name: "_isC1InsteadOfDCP"; query: "isC1InsteadOfDCP/string()" }
    XmlRole { name: "_isEnabled"; query: "boolean(@enabled)" }
    XmlRole { name: "_model"; query: "model/string()" }
    XmlRole { name: "reference"; query: "referenceName/string()" }
    XmlRole { name: "profileType"; query: "profileType/string()" }
    XmlRole { name: "calculationSet"; query: "calculationSet/string()" }
    XmlRole { name: "qcSet"; query: "qcSet/string()" }
    XmlRole { name: "targetIcon"; query: "targetIcon/string()" }
    XmlRole { name: "targetTint"; query: "targetTint/string()" }
    XmlRole { name: "_targetsCount"; query: "targetsCount/string()" }
    XmlRole { name: "_currentTargetIndex"; query: "currentTargetIndex/string()" }
    XmlRole { name: "_isUnreadable"; query: "boolean(@unreadable)" }
}
