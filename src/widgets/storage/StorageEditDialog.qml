import QtQuick
import QtQuick.Controls
import KorviChat

// "Sửa ghi chú, tag": the item's note and tags; `saved` gives the new ones.
Dialog {
    id: dialog
    objectName: "storageEditDialog"
    property var item: null
    property var tags: []
    signal saved(string itemId, string content, var tags)

    readonly property bool hasFiles: !!item && item.files.length > 0
    readonly property bool canSave: hasFiles || note.text.trim() !== ""

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 440
    modal: true
    title: "Sửa ghi chú, tag"
    onAboutToShow: {
        note.text = item && item.content !== null && item.content !== undefined ? item.content : ""
        tags = item ? item.tags.slice() : []
    }
    onOpened: note.forceActiveFocus()
    function save() {
        if (!canSave) return
        dialog.close()
        dialog.saved(item.id, note.text, tags)
    }

    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }
    contentItem: Column {
        spacing: 10
        ScrollView {
            width: parent.width
            height: Math.min(Math.max(note.implicitHeight, 3 * 22 + 16), 8 * 22 + 16)
            TextArea {
                id: note
                objectName: "editNote"
                wrapMode: TextArea.Wrap
                placeholderText: dialog.hasFiles ? "Chú thích (không bắt buộc)" : "Ghi chú"
                Accessible.name: placeholderText
                background: Rectangle { radius: 8; color: "white"; border.color: note.activeFocus ? Theme.primary : Theme.outline }
                KeyNavigation.tab: tagInput
            }
        }
        Text {
            text: "TAG"
            font.pointSize: 11 * 0.75 * Theme.textScale
            font.bold: true
            font.letterSpacing: 0.8
            color: Theme.textSecondary
        }
        StorageTagInput {
            id: tagInput
            objectName: "editTags"
            width: parent.width
            tags: dialog.tags
            onTagsEdited: (next) => dialog.tags = next
        }
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 12
        AppButton {
            objectName: "editSave"
            text: "Lưu"
            enabled: dialog.canSave
            Accessible.name: "Lưu"
            onClicked: dialog.save()
        }
        AppButton {
            text: "Hủy"
            outlined: true
            Accessible.name: "Hủy"
            onClicked: dialog.close()
        }
    }
}
