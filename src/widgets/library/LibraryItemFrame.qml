import QtQuick
import KorviChat

// Gives a library tile its behaviour: a tap opens it, and while not selecting the pointer shows
// a box with "Chuyển tiếp" and "Thêm" (the item's menu), which a secondary click or long press
// opens as well. The tile inside reads `hovered`.
Item {
    id: frame
    default property alias content: holder.data
    property bool selecting: false
    property bool overlayActions: false
    property Item menuRegion: null
    property var openAction: function() {}
    property var forwardAction: function() {}
    property var menuBuilder: function() { return [] }
    property string accessibleName
    readonly property bool hovered: hover.hovered

    function openMenuAt(globalPoint) {
        if (menuRegion) menuRegion.openAt(globalPoint, menuBuilder())
    }

    Item { id: holder; anchors.fill: parent }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    // A tap on the action box is the box's alone.
    TapHandler {
        onTapped: (point) => {
            const p = actionBox.mapFromItem(frame, point.position)
            if (!actionBox.visible || !actionBox.contains(p)) frame.openAction()
        }
    }
    ContextMenuTarget {
        anchors.fill: parent
        enabled: !frame.selecting
        region: frame.menuRegion
        longPress: true
        entriesBuilder: frame.menuBuilder
    }

    Rectangle {
        id: actionBox
        visible: frame.hovered && !frame.selecting
        width: actionRow.implicitWidth + 4
        height: actionRow.implicitHeight + 4
        radius: 6
        color: Theme.surface
        border.color: Theme.outline
        x: frame.width - width - (frame.overlayActions ? 3 : 8)
        y: frame.overlayActions ? 3 : (frame.height - height) / 2
        Row {
            id: actionRow
            anchors.centerIn: parent
            HoverIconButton {
                compact: true
                keyboardFocusable: false
                iconName: "forward"
                tooltip: "Chuyển tiếp"
                onClicked: frame.forwardAction()
            }
            HoverIconButton {
                compact: true
                keyboardFocusable: false
                iconName: "more_horiz"
                tooltip: "Thêm"
                onTappedUp: (p) => frame.openMenuAt(p)
            }
        }
    }

    activeFocusOnTab: true
    Keys.onReturnPressed: openAction()
    Keys.onEnterPressed: openAction()
    Keys.onSpacePressed: openAction()
    Keys.onPressed: (event) => {
        const menuKey = event.key === Qt.Key_Menu
                        || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
        if (menuKey && !selecting) {
            openMenuAt(mapToGlobal(width / 2, height / 2))
            event.accepted = true
        }
    }
    FocusRing { visible: frame.activeFocus }
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: openAction()
}
