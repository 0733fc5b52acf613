import QtQuick
import KorviChat

// The pane's header: avatar, name over the subtitle, search and information buttons.
Item {
    id: header
    property var conversation
    property bool infoOpen: false
    signal searchRequested()
    signal infoRequested()

    readonly property bool isGroup: !!conversation
                                    && conversation.type === ModelEnums.ConversationType.Group
    // The other participant of a direct conversation.
    readonly property var peer: {
        if (!conversation || isGroup) return null
        const me = AppContext.session.userId
        const list = conversation.participants || []
        for (let i = 0; i < list.length; ++i)
            if (list[i].userId !== me) return list[i]
        return null
    }
    // Taller than the usual 64 px only when large text needs it.
    implicitHeight: Math.max(64, titles.implicitHeight + 16)
    readonly property bool peerOnline: !!peer && !!AppContext.onlineUsers
                                       && AppContext.onlineUsers.onlineUserIds.indexOf(peer.userId) >= 0

    UserAvatar {
        id: avatar
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        radius: 20
        imageUrl: header.conversation ? header.conversation.avatarUrl : ""
        name: header.conversation ? header.conversation.name : ""
    }
    Column {
        id: titles
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: buttons.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "chatTitle"
            width: parent.width
            text: header.conversation ? header.conversation.name : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.px(15)
            font.bold: true
        }
        Row {
            spacing: 6
            Rectangle {
                visible: !header.isGroup && !!header.peer
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: header.peerOnline ? "#10B981" : "#CBD5E1"
            }
            Text {
                objectName: "chatSubtitle"
                text: header.isGroup
                      ? ((header.conversation.participants || []).length + " thành viên")
                      : header.peer ? (header.peerOnline ? "Đang hoạt động" : "Không hoạt động") : ""
                color: Theme.textSecondary
                font.pixelSize: Theme.px(12)
            }
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        HoverIconButton {
            objectName: "openSearch"
            iconName: "search"
            tooltip: "Tìm kiếm (Ctrl+F)"
            hoverBackground: true
            onClicked: header.searchRequested()
        }
        HoverIconButton {
            objectName: "toggleInfo"
            iconName: "info_outline"
            tooltip: "Thông tin"
            hoverBackground: true
            active: header.infoOpen
            onClicked: header.infoRequested()
        }
    }
}
