import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// An anchored pop-over panel of fixed size above or below its anchor. The anchor is this
// item's children (they read `open` and call `toggle()`); `content` is the panel, which calls
// `close()` after a choice. A tap outside both anchor and panel closes it.
Item {
    id: popover
    default property alias anchorData: anchorBox.data
    property int popoverWidth: 200
    property int popoverHeight: 100
    property bool preferAbove: false
    property int radius: 12
    property Component content
    readonly property bool open: panel.visible
    // The panel's rectangle in overlay coordinates, fixed when it opened.
    property rect panelRect: Qt.rect(0, 0, 0, 0)
    readonly property alias panelItem: panel
    // Who held the keys before the panel took them; they get them back when it closes.
    property Item returnFocusTo: null

    implicitWidth: anchorBox.childrenRect.width
    implicitHeight: anchorBox.childrenRect.height

    // Where a panel of w × h goes for an anchor rectangle inside a window of winW × winH.
    function placement(anchorRect, w, h, preferAbove, winW, winH) {
        const gap = 6
        const fitsAbove = anchorRect.y - h - gap >= 8
        const fitsBelow = anchorRect.y + anchorRect.height + h + gap <= winH - 8
        let above
        if (preferAbove) above = fitsAbove || !fitsBelow
        else above = !fitsBelow && fitsAbove
        const top = above ? anchorRect.y - h - gap : anchorRect.y + anchorRect.height + gap
        const maxLeft = Math.max(8, winW - w - 8)
        const left = Math.min(Math.max(anchorRect.x + anchorRect.width / 2 - w / 2, 8), maxLeft)
        return Qt.rect(left, top, w, h)
    }

    function toggle() { if (open) close(); else show() }
    function show() {
        const overlay = T.Overlay.overlay
        // Not laid out yet: nothing to anchor to.
        if (!overlay || !popover.visible || anchorBox.width <= 0 || anchorBox.height <= 0) return
        const p = anchorBox.mapToItem(overlay, 0, 0)
        panelRect = placement(Qt.rect(p.x, p.y, anchorBox.width, anchorBox.height),
                              popoverWidth, popoverHeight, preferAbove,
                              overlay.width, overlay.height)
        panel.x = panelRect.x - p.x
        panel.y = panelRect.y - p.y
        returnFocusTo = popover.Window.activeFocusItem
        panel.open()
    }
    function close() { if (panel.visible) panel.close() }

    Item {
        id: anchorBox
        width: popover.width > 0 ? popover.width : childrenRect.width
        height: popover.height > 0 ? popover.height : childrenRect.height
    }

    Popup {
        id: panel
        // Parented to the anchor, so that a press on the anchor is not a press outside.
        parent: anchorBox
        width: popover.panelRect.width
        height: popover.panelRect.height
        padding: 0
        modal: false
        // With the keys inside, Escape closes it.
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: {
            const back = popover.returnFocusTo
            popover.returnFocusTo = null
            if (back && back.visible) back.forceActiveFocus()
        }

        background: Item {
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: 3
                anchors.bottomMargin: -4
                anchors.leftMargin: -1
                anchors.rightMargin: -1
                radius: popover.radius
                color: "#22000000"
            }
            Rectangle {
                anchors.fill: parent
                radius: popover.radius
                color: Theme.surface
                border.color: "#E5E9EF"
            }
        }
        contentItem: Loader {
            focus: true
            sourceComponent: popover.content
            active: panel.visible
        }
    }
}
