import QtQuick
import QtQuick.Controls
import KorviChat

// "Chọn trưởng nhóm mới": the founder names who takes over before leaving.
Dialog {
    id: dialog
    property var candidates: []
    signal chosen(var member)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400
    modal: true
    title: "Chọn trưởng nhóm mới"
    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }
    onOpened: list.forceActiveFocus()
    function pick(member) {
        close()
        chosen(member)
    }
    contentItem: Column {
        spacing: 8
        Text {
            width: parent.width
            text: "Hãy chọn trưởng nhóm mới trước khi rời nhóm."
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.pointSize: 13 * 0.75
        }
        ListView {
            id: list
            width: parent.width
            height: Math.min(contentHeight, 360)
            clip: true
            model: dialog.candidates
            keyNavigationEnabled: true
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: "Thành viên"
            Keys.onReturnPressed: if (currentIndex >= 0) dialog.pick(model[currentIndex])
            Keys.onEnterPressed: if (currentIndex >= 0) dialog.pick(model[currentIndex])
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                width: ListView.view.width
                height: 48
                radius: 8
                readonly property bool current: ListView.isCurrentItem && ListView.view.activeFocus
                color: hover.hovered || current ? "#F1F5FB" : "transparent"
                UserAvatar {
                    id: avatar
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 18
                    imageUrl: row.modelData.avatarUrl || ""
                    name: row.modelData.displayName || ""
                }
                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        text: row.modelData.displayName || ""
                        elide: Text.ElideRight
                        font.pointSize: 14 * 0.75
                        color: Theme.text
                    }
                    Text {
                        visible: !!row.modelData.isAdmin
                        text: "Quản trị viên"
                        font.pointSize: 11 * 0.75
                        color: Theme.textSecondary
                    }
                }
                FocusRing { visible: row.current }
                HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: dialog.pick(row.modelData) }
                Accessible.role: Accessible.ListItem
                Accessible.name: (modelData.displayName || "") + (modelData.isAdmin ? ", Quản trị viên" : "")
                Accessible.onPressAction: dialog.pick(row.modelData)
            }
        }
    }
    footer: DialogButtonBox {
        background: null
        AppButton { text: "Hủy"; outlined: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
    }
}
