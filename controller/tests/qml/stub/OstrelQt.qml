pragma Singleton
import QtQuick 2.3

// Stands in for the controller: answers from its properties and records the calls.
QtObject {
    property var calls: []
    property string customIlluminants: ""
    property string previousMainTitle: ""
    property bool jobExists: false
    property bool jobModified: false
    property bool d65WithoutSpectral: false
    property bool d65SeveralCharts: false
    property bool saveResult: true

    function record(call) {
        var list = calls.slice()
        list.push(call)
        calls = list
    }
    function reset() {
        calls = []
        previousMainTitle = ""
        jobExists = false
        jobModified = false
        d65WithoutSpectral = false
        d65SeveralCharts = false
        saveResult = true
        customIlluminants = ""
    }

    function getCustomIlluminants() { return customIlluminants }
    function storePreviousMainTitle(title) { previousMainTitle = title; record("storePreviousMainTitle:" + title) }
    function getPreviousMainTitle() { return previousMainTitle }
    function clearTemporaries() { record("clearTemporaries") }
    function setProfilingStage(stage) { record("setProfilingStage:" + stage) }
    function justUsedJob(name) { record("justUsedJob:" + name) }
    function isJobD65StdAWithoutSpectral(name) { return d65WithoutSpectral }
    function isJobD65StdAWithSeveralCharts(name) { return d65SeveralCharts }
    function doesJobExist(name) { return jobExists }
    function isJobModified(name) { return jobModified }
    function saveCurrentJob(isC1) { record("saveCurrentJob:" + isC1); return saveResult }
    function setCurrentJob(name, origin, force) { record("setCurrentJob:" + name + "," + origin + "," + force); return false }
}
