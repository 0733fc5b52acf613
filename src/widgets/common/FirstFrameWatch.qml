import QtQuick

// `shown` turns on after the first frame `target` draws while watched (for a screen, the window's
// first frame), past that frame's own event (the swap's other listeners come first): what a
// screen does not need for its first frame waits for it.
QtObject {
    id: watch
    property alias target: frames.target
    property bool shown: false

    property Connections frames: Connections {
        id: frames
        enabled: !watch.shown
        function onFrameSwapped() { later.start() }
    }
    property Timer later: Timer {
        id: later
        interval: 0
        onTriggered: watch.shown = true
    }
}
