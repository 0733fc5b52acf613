import QtQuick
import QtQuick.Controls
import KorviChat

// "Đổi ảnh nhóm": pick a new picture or remove the current one.
Dialog {
    id: dialog
    signal pickRequested()
    signal removeRequested()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 320
    modal: true
    padding: 8
    title: "Đổi ảnh nhóm"
    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }
    onOpened: choices.itemAt(0).forceActiveFocus()
    contentItem: Column {
        Repeater {
            id: choices
            model: [
                { icon: "image", label: "Chọn ảnh từ máy", danger: false },
                { icon: "delete_outline", label: "Xoá ảnh nhóm", danger: true }
            ]
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                width: dialog.availableWidth
                height: 44
                Accessible.name: modelData.label
                KeyNavigation.down: index === 0 ? choices.itemAt(1) : null
                KeyNavigation.up: index === 1 ? choices.itemAt(0) : null
                contentItem: Row {
                    spacing: 12
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: modelData.icon; size: 20
                        color: modelData.danger ? Theme.danger : Theme.textSecondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        font.pixelSize: 14
                        color: modelData.danger ? Theme.danger : Theme.text
                    }
                }
                onClicked: {
                    dialog.close()
                    if (index === 0) dialog.pickRequested()
                    else dialog.removeRequested()
                }
            }
        }
    }
}
