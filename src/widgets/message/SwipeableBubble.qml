import QtQuick
import KorviChat

// Swipe a bubble sideways to reply: own messages to the left, others' to the right, at most
// 60 px; releasing at the full distance asks for the reply. The bubble then springs back.
Item {
    id: swipe
    default property alias bubbleData: holder.data
    property bool own: false
    readonly property real maxOffset: 60
    property real offset: 0
    signal replyRequested()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    // Applies a drag of dx (positive to the right) and answers the clamped offset.
    function dragTo(dx) {
        offset = own ? Math.max(-maxOffset, Math.min(0, dx)) : Math.min(maxOffset, Math.max(0, dx))
        return offset
    }
    function release() {
        if (Math.abs(offset) >= maxOffset) replyRequested()
        springBack.restart()
    }

    Rectangle {
        objectName: "replyHint"
        readonly property real progress: Math.abs(swipe.offset) / swipe.maxOffset
        visible: Math.abs(swipe.offset) > 8
        width: 32
        height: 32
        radius: 16
        anchors.verticalCenter: parent.verticalCenter
        x: swipe.own ? swipe.width - 16 - width : 16
        opacity: progress
        scale: 0.6 + 0.4 * progress
        color: Qt.rgba(0x1B / 255, 0x72 / 255, 0xE8 / 255, 0.16)
        AppIcon { anchors.centerIn: parent; name: "reply"; size: 18; color: Theme.primary }
    }
    Item {
        id: holder
        x: swipe.offset
        width: swipe.width
        height: childrenRect.height
    }
    DragHandler {
        id: drag
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        onTranslationChanged: if (active) swipe.dragTo(translation.x)
        onActiveChanged: if (!active) swipe.release()
    }
    NumberAnimation {
        id: springBack
        target: swipe
        property: "offset"
        to: 0
        duration: 120
        easing.type: Easing.OutCubic
    }
}
