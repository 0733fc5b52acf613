import QtQuick

// Says a text through the screen reader without showing it: an alert that appears with the
// text is what screen readers speak on their own.
Item {
    id: announcer
    objectName: "liveAnnouncer"
    property string message: ""
    width: 1
    height: 1
    opacity: 0
    visible: false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    function say(text) {
        if (text === "") return
        visible = false
        message = text
        visible = true
        hideTimer.restart()
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: announcer.visible = false
    }
}
