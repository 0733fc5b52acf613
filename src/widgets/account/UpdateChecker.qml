import QtQuick
import KorviChat

// The home screen's background update check: at start and every 6 hours, only where the client
// can update itself. A newer version is downloaded and verified before it is offered.
Item {
    id: checker
    readonly property var update: AppContext.update
    readonly property bool supported: !!update && update.isSupported
    property bool dialogShowing: false
    property bool alive: true
    Component.onDestruction: alive = false

    function run() {
        if (!supported || dialogShowing) return
        update.check().then(function(version) {
            if (!version || !checker.alive) return
            checker.update.prefetchVersion(version).then(function(ready) {
                if (ready !== true || !checker.alive || checker.dialogShowing) return
                checker.dialogShowing = true
                AppDialogs.showUpdateDialog(version, function() { return checker.alive })
                    .then(function() { if (checker.alive) checker.dialogShowing = false })
            })
        })
    }

    Timer {
        interval: 21600 * 1000
        repeat: true
        running: checker.supported
        onTriggered: checker.run()
    }
}
