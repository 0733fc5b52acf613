import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The narrow primary-blue rail of the home layout: the user's avatar and the four entries.
Rectangle {
    id: rail
    property int topInset: 0
    property int tab: 0
    property int unreadTotal: 0
    property bool lockShown: false
    signal tabChosen(int index)
    signal avatarClicked()
    signal lockClicked()

    color: Theme.primary

    Column {
        anchors.top: parent.top
        anchors.topMargin: rail.topInset
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 0

        UserAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            radius: 20
            imageUrl: AppContext.currentUser ? AppContext.currentUser.avatarUrl : ""
            name: AppContext.session.displayName
            ToolTip.visible: avatarHover.hovered
            ToolTip.text: AppContext.session.displayName
            ToolTip.delay: Theme.tooltipDelay
            HoverHandler { id: avatarHover; cursorShape: Qt.PointingHandCursor }
            onClicked: rail.avatarClicked()
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "Đổi ảnh đại diện"
            Accessible.onPressAction: rail.avatarClicked()
            Keys.onReturnPressed: rail.avatarClicked()
            Keys.onSpacePressed: rail.avatarClicked()
            FocusRing { visible: parent.activeFocus; radius: width / 2 }
        }

        Item { width: 1; height: 16 }

        RailButton {
            label: "Tin nhắn"
            icon: rail.tab === 0 ? "rail_chat" : "rail_chat_outline"
            selected: rail.tab === 0
            badge: rail.unreadTotal
            onClicked: rail.tabChosen(0)
        }
        RailButton {
            label: "Danh bạ"
            icon: "rail_contacts"
            selected: rail.tab === 1
            onClicked: rail.tabChosen(1)
        }
        RailButton {
            label: "Kho cá nhân"
            icon: "rail_storage"
            selected: rail.tab === 2
            onClicked: rail.tabChosen(2)
        }
        RailButton {
            label: "Hệ thống"
            icon: "person"
            selected: rail.tab === 3
            onClicked: rail.tabChosen(3)
        }
    }

    RailButton {
        objectName: "railLockButton"
        visible: rail.lockShown
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        label: "Khoá ứng dụng"
        icon: "lock"
        onClicked: rail.lockClicked()
    }

    component RailButton: Item {
        id: button
        property string label
        property string icon
        property bool selected
        property int badge: 0
        signal clicked
        width: 44
        height: 50  // 44 and 3 px above and below
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: button.clicked()
        Keys.onReturnPressed: button.clicked()
        Keys.onSpacePressed: button.clicked()

        Rectangle {
            id: square
            y: 3
            width: 44
            height: 44
            radius: 11
            color: button.selected ? "#38FFFFFF" : (hover.hovered ? "#1FFFFFFF" : "#00FFFFFF")
            Behavior on color { ColorAnimation { duration: 120 } }
            AppIcon {
                anchors.centerIn: parent
                name: button.icon
                size: 24
                color: "#FFFFFF"
            }
            Rectangle {
                visible: button.badge > 0
                x: parent.width - width + 2
                y: -4
                height: 18
                width: Math.max(18, badgeText.implicitWidth + 10)
                radius: 9
                color: Theme.danger
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: button.badge > 99 ? "99+" : String(button.badge)
                    color: "#FFFFFF"
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: button.clicked() }
            ToolTip.visible: hover.hovered
            ToolTip.text: button.label
            ToolTip.delay: Theme.tooltipDelay
        }
    }
}
