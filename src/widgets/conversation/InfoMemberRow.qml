import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// One member in the information panel: picture with the online dot, the name, and at the right
// either the administration buttons the viewer's role allows or the member's role badge.
Rectangle {
    id: row
    // {userId, displayName, avatarUrl, isAdmin, isFounder, isMe, canGrant, canRevoke, canRemove}
    property var member: ({})
    property bool online: false
    property bool hovered: false
    signal openRequested()
    signal grantRequested()
    signal revokeRequested()
    signal removeRequested()
    signal pointerInside(bool inside)

    readonly property bool revealRevoke: member.canRevoke && (hovered || activeFocus
                                                                || revokeButton.activeFocus)
    implicitHeight: 52
    color: member.isMe ? "#EEF4FE" : hover.hovered || activeFocus ? "#F4F6F9" : "transparent"
    radius: 8

    UserAvatar {
        id: avatar
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        radius: 18
        imageUrl: row.member.avatarUrl || ""
        name: row.member.displayName || ""
        online: row.online
    }
    Text {
        anchors.left: avatar.right
        anchors.leftMargin: 10
        anchors.right: actions.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: row.member.displayName || ""
        elide: Text.ElideRight
        font.pointSize: 14 * 0.75
        font.weight: row.member.isMe ? Font.Bold : row.member.isAdmin ? Font.DemiBold : Font.Normal
        color: row.member.isMe ? Theme.primaryDark : Theme.text
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        // Administrators: the revoke button under the pointer, else the role badge.
        Item {
            visible: !!row.member.isAdmin
            width: 40; height: 36
            HoverIconButton {
                id: revokeButton
                anchors.centerIn: parent
                visible: !!row.member.canRevoke
                opacity: row.revealRevoke ? 1 : 0
                iconName: "remove_moderator"
                tooltip: "Gỡ quyền quản trị"
                onClicked: row.revokeRequested()
            }
            AppIcon {
                id: badge
                anchors.centerIn: parent
                visible: !row.revealRevoke
                name: row.member.isFounder ? "award" : "shield"
                size: 18
                color: row.member.isFounder ? "#F59E0B" : Theme.primary
                HoverHandler { id: badgeHover }
                ToolTip.visible: badgeHover.hovered
                ToolTip.delay: Theme.tooltipDelay
                ToolTip.text: row.member.isFounder ? "Trưởng nhóm" : "Quản trị viên"
            }
        }
        HoverIconButton {
            visible: !!row.member.canGrant
            anchors.verticalCenter: parent.verticalCenter
            iconName: "add_moderator"
            tooltip: "Cấp quyền quản trị"
            onClicked: row.grantRequested()
        }
        HoverIconButton {
            visible: !!row.member.canRemove
            anchors.verticalCenter: parent.verticalCenter
            iconName: "person_remove"
            tooltip: "Xoá khỏi nhóm"
            onClicked: row.removeRequested()
        }
    }
    HoverHandler {
        id: hover
        onHoveredChanged: row.pointerInside(hovered)
    }
    // The tap area stops short of the buttons, which take their own taps.
    Item {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: actions.left
        HoverHandler { cursorShape: row.member.isMe ? Qt.ArrowCursor : Qt.PointingHandCursor }
        TapHandler { enabled: !row.member.isMe; onTapped: row.openRequested() }
    }
    activeFocusOnTab: true
    Keys.onReturnPressed: if (!member.isMe) openRequested()
    Keys.onEnterPressed: if (!member.isMe) openRequested()
    FocusRing { visible: row.activeFocus }
    Accessible.role: member.isMe ? Accessible.StaticText : Accessible.Button
    Accessible.name: (member.displayName || "")
                     + (member.isFounder ? ", Trưởng nhóm" : member.isAdmin ? ", Quản trị viên" : "")
    Accessible.onPressAction: if (!member.isMe) openRequested()
}
