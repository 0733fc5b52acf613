import QtQuick
import KorviChat

// "Tin nhắn chưa đọc": the line above the first message that was unread when the chat opened.
Item {
    id: divider
    implicitHeight: Math.max(32, label.implicitHeight + 12)
    Accessible.role: Accessible.Separator
    Accessible.name: label.text

    Rectangle {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: label.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: Theme.danger
    }
    Text {
        id: label
        objectName: "unreadDividerLabel"
        anchors.centerIn: parent
        text: "Tin nhắn chưa đọc"
        color: Theme.danger
        font.pixelSize: Theme.px(12)
        font.weight: Font.DemiBold
    }
    Rectangle {
        anchors.left: label.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: Theme.danger
    }
}
