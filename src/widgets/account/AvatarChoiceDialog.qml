import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// "Đổi ảnh đại diện": a picture from the computer, and removal when there is a picture.
// `chosen(action)` with "gallery" or "remove"; closing chooses nothing.
Popup {
    id: dialog
    objectName: "avatarChoiceDialog"
    property string title: "Đổi ảnh đại diện"
    property string removeLabel: "Xoá ảnh đại diện"
    property bool canRemove: false
    signal chosen(string action)

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 320
    modal: true
    focus: true
    padding: 8
    background: Rectangle { radius: 16; color: Theme.surface }
    onOpened: choices.itemAt(0).forceActiveFocus()

    contentItem: Column {
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title
        Text {
            text: dialog.title
            padding: 12
            bottomPadding: 6
            font.pointSize: 16 * 0.75
            font.bold: true
            color: Theme.text
        }
        Repeater {
            id: choices
            model: dialog.canRemove
                   ? [{ icon: "image", label: "Chọn ảnh từ máy", action: "gallery", danger: false },
                      { icon: "delete_outline", label: dialog.removeLabel, action: "remove", danger: true }]
                   : [{ icon: "image", label: "Chọn ảnh từ máy", action: "gallery", danger: false }]
            delegate: ItemDelegate {
                id: choice
                required property var modelData
                required property int index
                width: dialog.availableWidth
                height: 44
                Accessible.role: Accessible.MenuItem
                Accessible.name: modelData.label
                Keys.onDownPressed: if (choices.itemAt(index + 1)) choices.itemAt(index + 1).forceActiveFocus()
                Keys.onUpPressed: if (index > 0) choices.itemAt(index - 1).forceActiveFocus()
                Keys.onReturnPressed: clicked()
                background: Rectangle {
                    radius: 8
                    color: choice.hovered || choice.visualFocus ? "#F1F5F9" : "transparent"
                }
                contentItem: Row {
                    spacing: 12
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: choice.modelData.icon
                        size: 20
                        color: choice.modelData.danger ? Theme.danger : Theme.textSecondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: choice.modelData.label
                        font.pointSize: 14 * 0.75
                        color: choice.modelData.danger ? Theme.danger : Theme.text
                    }
                }
                onClicked: {
                    const action = modelData.action
                    dialog.close()
                    dialog.chosen(action)
                }
            }
        }
    }
}
