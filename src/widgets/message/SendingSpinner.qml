import QtQuick
import KorviChat

// The sending mark: a dashed circle of eight dashes turning once every 1.6 s.
Item {
    id: spinner
    property color color: Theme.hint
    width: 14
    height: 14

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = spinner.color
            ctx.lineWidth = 1.4
            const r = (Math.min(width, height) - 1.4) / 2
            const step = 2 * Math.PI / 8
            // Each dash is an eighth of a turn long; gaps come from the round caps' absence.
            for (let i = 0; i < 8; ++i) {
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, i * step, i * step + step / 2)
                ctx.stroke()
            }
        }
        RotationAnimation on rotation {
            from: 0
            to: 360
            duration: 1600
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
