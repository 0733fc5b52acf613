import QtQuick
import KorviChat

// A small turning arc while something loads.
Item {
    id: busy
    property bool running: true
    property color color: Theme.primary
    width: 18
    height: 18
    visible: running
    Canvas {
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = busy.color
            ctx.lineWidth = 2
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 1.5, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        // Only while shown: a hidden spinner that still turns keeps the window drawing frames
        // (and a core busy) for as long as it exists. Its holders often hide it with `visible`.
        RotationAnimation on rotation {
            objectName: "spinnerTurn"
            from: 0; to: 360; duration: 900; loops: Animation.Infinite
            running: busy.running && busy.visible
        }
    }
}
