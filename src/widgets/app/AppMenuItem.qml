import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// One entry of our menus, a menu action { icon, label, action, color }, named for screen readers
// (by `accessibleName` where the label alone says too little); `enabled: false` greys it out.
MenuItem {
    id: item
    required property var modelData
    readonly property color tint: !enabled ? Theme.hint : modelData.color ? modelData.color : Theme.text
    enabled: modelData.enabled !== false
    Accessible.role: Accessible.MenuItem
    Accessible.name: modelData.accessibleName ? modelData.accessibleName : modelData.label
    height: Theme.px(36)
    onTriggered: if (modelData.action) modelData.action()
    background: Rectangle {
        radius: Theme.menuItemRadius
        color: item.highlighted ? "#F1F5F9" : "transparent"
    }
    contentItem: Row {
        spacing: 10
        leftPadding: 4
        AppIcon {
            visible: !!item.modelData.icon
            anchors.verticalCenter: parent.verticalCenter
            name: item.modelData.icon || ""
            size: 18
            color: item.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.modelData.label
            color: item.tint
            font.bold: !!item.modelData.bold
            font.pixelSize: Theme.px(14)
        }
    }
}
