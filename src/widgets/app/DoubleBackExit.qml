import QtQuick
import KorviChat

// Leaves the application only when back is pressed twice within the time window.
RoutePage {
    id: guard
    default property alias content: holder.data
    property int windowMs: 2000
    // Returns true when it consumed the back press itself.
    property var backHandler: null
    property var lastPress: null
    // For tests: a function giving the current time in milliseconds.
    property var now: function() { return Date.now() }

    // Tests count exits instead of leaving.
    property bool quitOnExit: true

    signal exitRequested()
    onExitRequested: if (quitOnExit) Qt.quit()

    function handleBack() {
        if (backHandler && backHandler()) return
        const t = now()
        if (lastPress !== null && t - lastPress <= windowMs) {
            exitRequested()
            return
        }
        lastPress = t
        AppToast.show("Nhấn back lần nữa để thoát", { icon: "exit_to_app" })
    }

    Item {
        id: holder
        anchors.fill: parent
        focus: true
        Keys.onBackPressed: (event) => { event.accepted = true; guard.handleBack() }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: guard.handleBack()
    }
}
