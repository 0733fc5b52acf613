import QtQuick
import KorviChat

// A shared contact: avatar, display name and department ("Danh thiếp" without one).
Item {
    id: card
    property var contact
    implicitWidth: 260
    implicitHeight: 64

    UserAvatar {
        id: avatar
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        radius: 22
        name: card.contact ? card.contact.displayName : ""
        imageUrl: card.contact ? card.contact.avatarUrl : ""
    }
    Column {
        anchors.left: avatar.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: card.contact ? card.contact.displayName : ""
            color: Theme.text
            font.bold: true
            font.pointSize: 14.5 * 0.75
            elide: Text.ElideRight
        }
        Text {
            objectName: "department"
            width: parent.width
            text: card.contact && card.contact.department !== "" ? card.contact.department : "Danh thiếp"
            color: Theme.textSecondary
            font.pointSize: 12.5 * 0.75
            elide: Text.ElideRight
        }
    }
}
