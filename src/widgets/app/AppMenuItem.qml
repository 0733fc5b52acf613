import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// One entry of our menus, a menu action { icon, label, action, color }, named for screen readers.
MenuItem {
    id: item
    required property var modelData
    readonly property color tint: modelData.color ? modelData.color : Theme.text
    Accessible.role: Accessible.MenuItem
    Accessible.name: modelData.label
    height: Theme.px(36)
    onTriggered: modelData.action()
    background: Rectangle {
        radius: Theme.menuItemRadius
        color: item.highlighted ? "#F1F5F9" : "transparent"
    }
    contentItem: Row {
        spacing: 10
        leftPadding: 4
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: item.modelData.icon
            size: 18
            color: item.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.modelData.label
            color: item.tint
            font.pixelSize: Theme.px(14)
        }
    }
}
