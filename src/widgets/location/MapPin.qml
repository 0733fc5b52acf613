import QtQuick
import QtQuick.Shapes

// The picker's pin over its shadow, its tip at the bottom centre of this item. `lift` (0..1)
// raises the pin and shrinks the shadow; `stretch` scales it tall or squat around the tip.
Item {
    id: pin
    property real lift: 0
    property real stretch: 1
    width: 30
    height: 40

    // Take-off (320 ms) and landing (460 ms) as functions of the animation's progress p.
    // Landing starts from the lift the pin had when the map settled.
    function takeOffLift(p) { return p <= 0.25 ? 0 : p >= 0.75 ? 1 : _easeOutCubic((p - 0.25) / 0.5) }
    function takeOffStretch(p) {
        return _segments(p, [[25, 1.0, 0.8, _easeOutCubic], [35, 0.8, 1.2, _easeOutCubic],
                             [40, 1.2, 1.0, _easeInOutCubic]])
    }
    function landingLift(p, from) { return p >= 0.3 ? 0 : from * (1 - _easeInCubic(p / 0.3)) }
    function landingStretch(p) {
        return _segments(p, [[30, 1.0, 1.12, t => t], [15, 1.12, 0.72, _easeOutCubic],
                             [30, 0.72, 1.1, _easeInOutCubic], [25, 1.1, 1.0, _easeInCubic]])
    }
    function _easeOutCubic(t) { return 1 - Math.pow(1 - t, 3) }
    function _easeInCubic(t) { return t * t * t }
    function _easeInOutCubic(t) { return t < 0.5 ? 4 * t * t * t : 1 - Math.pow(-2 * t + 2, 3) / 2 }
    // Weighted pieces [weight, from, to, curve] over 0..1.
    function _segments(p, pieces) {
        const total = pieces.reduce((sum, s) => sum + s[0], 0)
        let start = 0
        for (let i = 0; i < pieces.length; ++i) {
            const end = start + pieces[i][0] / total
            if (p <= end || i === pieces.length - 1) {
                const t = Math.max(0, Math.min(1, (p - start) / (end - start)))
                return pieces[i][1] + (pieces[i][2] - pieces[i][1]) * pieces[i][3](t)
            }
            start = end
        }
        return 1
    }

    property real _from: 0
    function takeOff() {
        landing.stop()
        takeOffAnimation.restart()
    }
    function land() {
        takeOffAnimation.stop()
        _from = lift
        landing.restart()
    }
    property real phase: 0
    NumberAnimation {
        id: takeOffAnimation
        target: pin; property: "phase"; from: 0; to: 1; duration: 320
        onStarted: pin._mode = 1
    }
    NumberAnimation {
        id: landing
        target: pin; property: "phase"; from: 0; to: 1; duration: 460
        onStarted: pin._mode = 2
    }
    property int _mode: 0
    onPhaseChanged: {
        if (_mode === 1) { lift = takeOffLift(phase); stretch = takeOffStretch(phase) }
        else if (_mode === 2) { lift = landingLift(phase, _from); stretch = landingStretch(phase) }
    }

    Rectangle {
        id: shadow
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.bottom
        width: 18
        height: 7
        radius: height / 2
        color: "#59000000"
        scale: 1 - 0.5 * pin.lift
        opacity: 1 - 0.5 * pin.lift
    }
    Item {
        id: body
        width: 30
        height: 40
        y: -24 * pin.lift
        transform: Scale {
            origin.x: 15
            origin.y: 40
            yScale: pin.stretch
            xScale: 1 + 0.8 * (1 - pin.stretch)
        }
        Shape {
            anchors.fill: parent
            antialiasing: true
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                fillColor: "#FFEF4444"
                strokeColor: "#B91C1C"
                strokeWidth: 1
                PathSvg { path: "M 15 40 C 11 31 1 24 1 14 A 14 14 0 0 1 29 14 C 29 24 19 31 15 40 Z" }
            }
        }
        Rectangle {
            x: 10; y: 9; width: 10; height: 10; radius: 5
            color: "white"
        }
    }
}
