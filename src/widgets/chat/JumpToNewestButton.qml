import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The round button over the chat's bottom right corner: down to the newest message with the
// number of messages below, or, right after that jump, back up to the unread divider.
AbstractButton {
    id: button
    // Messages below the view.
    property int below: 0
    // Pointing back up to the divider.
    property bool backToDivider: false

    implicitWidth: 44
    implicitHeight: 44
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: backToDivider ? "Về tin nhắn chưa đọc" : "Đến tin nhắn mới nhất"
    Accessible.description: !backToDivider && below > 0 ? below + " tin nhắn bên dưới" : ""
    ToolTip.visible: hovered
    ToolTip.delay: Theme.tooltipDelay
    ToolTip.text: Accessible.name

    background: Rectangle {
        radius: width / 2
        color: button.hovered ? "#F1F5F9" : Theme.surface
        border.width: button.visualFocus ? 2 : 1
        border.color: button.visualFocus ? Theme.primary : Theme.outline
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: button.backToDivider ? "keyboard_arrow_up" : "keyboard_arrow_down"
            size: 26
            color: Theme.text
        }
    }
    Rectangle {
        objectName: "jumpCount"
        visible: !button.backToDivider && button.below > 0
        anchors.horizontalCenter: parent.right
        anchors.horizontalCenterOffset: -8
        anchors.verticalCenter: parent.top
        anchors.verticalCenterOffset: 4
        height: Math.max(18, count.implicitHeight + 4)
        width: Math.max(height, count.implicitWidth + 10)
        radius: height / 2
        color: Theme.primary
        Text {
            id: count
            anchors.centerIn: parent
            text: button.below > 99 ? "99+" : String(button.below)
            color: "#FFFFFF"
            font.pixelSize: Theme.px(11)
            font.bold: true
        }
    }
}
