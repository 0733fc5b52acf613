import QtQuick
import KorviChat

// The day of the oldest message on screen, floating over the top of a scrolled list. It shows on
// scroll updates at least 80 px from the newest message and fades out a second after the last.
Item {
    id: chip
    property string label
    readonly property bool shown: opacity > 0
    property bool active: false
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: 8
    width: body.width
    height: body.height
    opacity: active && label !== "" ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 150 } }

    // A scroll update `fromBottom` px away from the newest message.
    function scrolled(fromBottom) {
        if (fromBottom < 80) return
        active = true
        hideTimer.restart()
    }

    Timer { id: hideTimer; interval: 1000; onTriggered: chip.active = false }

    Rectangle {
        id: body
        width: text.implicitWidth + 24
        height: 26
        radius: 13
        color: "#CC1E293B"
        Text {
            id: text
            objectName: "floatingDayLabel"
            anchors.centerIn: parent
            text: chip.label
            color: "white"
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }
}
