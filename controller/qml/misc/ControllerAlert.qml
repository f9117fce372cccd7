import QtQuick 2.3

// An alert the controller raises through currentJob: kind "Warning",
// "Critical" or "Information" names its title and message keys. Shown while
// its title is set and shown is true; OK clears the title, then dismissed().
AlertJobCompleted {
    id: controllerAlert

    property string kind: "Warning"
    property bool shown: true
    signal dismissed()

    readonly property string titleKey: "alert" + kind + "Title"
    readonly property var alertTitle: currentJob[titleKey]
    readonly property var alertMessage: currentJob["alert" + kind + "Message"]

    showSuccess: kind === "Information"
    visible: shown && alertTitle !== undefined && alertTitle !== ""
    titleText: alertTitle === undefined ? "" : alertTitle
    messageText: alertMessage === undefined ? "" : alertMessage
    superItem: QtObject {
        function onClicked() {
            currentJob[controllerAlert.titleKey] = ""
            controllerAlert.dismissed()
        }
    }
}
