import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// An area that owns one context menu. Entries are menu actions: { icon, label, action, color }.
// A press inside with any button but the secondary one closes an open menu.
Item {
    id: region
    property var entries: []

    function openAt(globalPoint, actions) {
        if (width <= 0 || height <= 0 || !actions || actions.length === 0) return
        menu.close()
        entries = actions
        const local = region.mapFromGlobal(globalPoint.x, globalPoint.y)
        Qt.callLater(function() { menu.popup(region, local.x, local.y) })
    }
    function close() { menu.close() }

    TapHandler {
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton
        onPressedChanged: if (pressed) menu.close()
    }

    Menu {
        id: menu
        padding: 4
        background: Rectangle {
            implicitWidth: 200
            radius: Theme.menuRadius
            color: Theme.surface
            border.color: Theme.outline
        }
        Repeater {
            model: region.entries
            delegate: AppMenuItem {}
        }
    }
}
