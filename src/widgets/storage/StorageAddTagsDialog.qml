import QtQuick
import QtQuick.Controls
import KorviChat

// "Thêm tag" for several items; `chosen` gives the tags to add.
Dialog {
    id: dialog
    objectName: "storageAddTagsDialog"
    property var tags: []
    signal chosen(var tags)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 440
    modal: true
    title: "Thêm tag"
    onAboutToShow: tags = []
    onOpened: tagInput.focusField()

    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }
    contentItem: StorageTagInput {
        id: tagInput
        implicitWidth: 400
        tags: dialog.tags
        onTagsEdited: (next) => dialog.tags = next
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 12
        AppButton {
            text: "Thêm"
            enabled: dialog.tags.length > 0
            Accessible.name: "Thêm"
            onClicked: { dialog.close(); dialog.chosen(dialog.tags) }
        }
        AppButton {
            text: "Hủy"
            outlined: true
            Accessible.name: "Hủy"
            onClicked: dialog.close()
        }
    }
}
