import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// One conversation of the list: avatar, name with its marks, time or "more" button, preview or
// draft, pin and unread badge. Marks, badge, draft label and the "more" button exist only while
// shown: a list builds many rows at start.
Rectangle {
    id: row
    // Plain values, so that a row changed by a new message reads no whole record.
    property string name
    property string avatarUrl
    property bool isLocked: false
    property bool muted: false
    property bool isPinned: false
    property int unreadCount: 0
    property string preview
    property var lastSentAt: null
    property bool selected: false
    property bool online: false
    property string draft: ""
    property bool hovered: false
    // The keyboard's current row in a focused list.
    property bool keyboardCurrent: false
    signal tapped()
    signal moreTapped(point globalPoint)


    height: Math.max(68, lines.height + 26)
    color: selected ? "#E3EEFD" : "transparent"
    Accessible.role: Accessible.ListItem
    Accessible.name: UiText.spokenConversation(name, unreadCount, preview, draft, lastSentAt)
    Accessible.selected: selected
    Accessible.onPressAction: row.tapped()
    FocusRing { inset: 2; visible: row.keyboardCurrent }
    Behavior on color { ColorAnimation { duration: 200 } }

    // Today "HH:mm", otherwise "dd/MM".
    function timeLabel(sentAt) {
        if (!sentAt) return ""
        const now = new Date()
        const sameDay = sentAt.getFullYear() === now.getFullYear()
                        && sentAt.getMonth() === now.getMonth() && sentAt.getDate() === now.getDate()
        return Qt.formatDateTime(sentAt, sameDay ? "HH:mm" : "dd/MM")
    }

    UserAvatar {
        id: avatar
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        radius: 22
        imageUrl: row.avatarUrl
        name: row.name
        online: row.online
    }

    // Two lines, 20 and 18 px high with 4 between, centred in the row.
    Item {
        id: lines
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        height: Theme.px(20) + 4 + Theme.px(18)

        Item {
            width: lines.width
            height: Theme.px(20)
            Row {
                id: marks
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - trailing.width - 6
                spacing: 4
                LazyPart {
                    anchors.verticalCenter: parent.verticalCenter
                    active: row.isLocked
                    sourceComponent: AppIcon { name: "lock"; size: 14; color: Theme.textSecondary }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, marks.width - (row.isLocked ? 18 : 0) - (row.muted ? 18 : 0))
                    text: row.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.px(14)
                    font.bold: true
                    color: Theme.text
                }
                LazyPart {
                    anchors.verticalCenter: parent.verticalCenter
                    active: row.muted
                    sourceComponent: AppIcon { name: "notifications_off"; size: 14; color: Theme.textSecondary }
                }
            }
            // A fixed 13 x 15 slot, so swapping the time for the button never moves the row.
            Item {
                id: trailing
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: row.hovered ? 15 : Math.max(15, time.implicitWidth)
                height: 15
                Text {
                    id: time
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !row.hovered && !!row.lastSentAt
                    text: row.timeLabel(row.lastSentAt)
                    font.pixelSize: Theme.px(12)
                    color: Theme.textSecondary
                }
                // Overflows its slot up to 24 x 24.
                Loader {
                    id: more
                    anchors.centerIn: parent
                    active: row.hovered
                    sourceComponent: HoverIconButton {
                        compact: true
                        keyboardFocusable: false
                        iconName: "more_vert"
                        tooltip: "Thêm"
                        onTappedUp: (p) => row.moreTapped(p)
                    }
                }
            }
        }
        Item {
            y: Theme.px(20) + 4
            width: lines.width
            height: Theme.px(18)
            Item {
                anchors.left: parent.left
                anchors.right: tail.left
                anchors.rightMargin: 6
                height: parent.height
                LazyPart {
                    id: draftPrefix
                    anchors.verticalCenter: parent.verticalCenter
                    active: row.draft !== ""
                    sourceComponent: Text {
                        text: "Nháp: "
                        font.bold: true
                        font.italic: true
                        font.pixelSize: Theme.px(12)
                        color: Theme.textSecondary
                    }
                }
                Text {
                    // A Loader keeps its last size once inactive.
                    anchors.left: draftPrefix.active ? draftPrefix.right : parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.draft !== "" ? row.draft.replace(/\r?\n/g, " ")
                                           : row.preview
                    font.italic: row.draft !== ""
                    font.pixelSize: Theme.px(12)
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Row {
                id: tail
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                LazyPart {
                    anchors.verticalCenter: parent.verticalCenter
                    active: row.isPinned
                    sourceComponent: AppIcon { name: "pin"; size: 14; color: Theme.textSecondary }
                }
                LazyPart {
                    anchors.verticalCenter: parent.verticalCenter
                    active: row.unreadCount > 0
                    sourceComponent: Rectangle {
                        height: Math.max(18, badge.implicitHeight + 2)
                        width: Math.max(height, badge.implicitWidth + 10)
                        radius: height / 2
                        color: row.muted ? "#94A3B8" : Theme.primary
                        Text {
                            id: badge
                            anchors.centerIn: parent
                            text: row.unreadCount > 99 ? "99+" : String(row.unreadCount)
                            color: "#FFFFFF"
                            font.pixelSize: Theme.px(11)
                            font.bold: true
                        }
                    }
                }
            }
        }
    }

    HoverHandler {
        onHoveredChanged: row.hovered = hovered
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: (point) => {
            // A tap on the "more" button only opens the menu.
            const button = more.item
            if (button) {
                const p = row.mapToItem(button, point.position.x, point.position.y)
                if (button.contains(p)) return
            }
            row.tapped()
        }
    }
}
