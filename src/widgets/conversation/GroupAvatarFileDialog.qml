import QtQuick
import QtQuick.Dialogs

// The group picture's file picker, loaded on first use like the chat's own.
FileDialog {
    title: "Chọn ảnh nhóm"
    fileMode: FileDialog.OpenFile
    nameFilters: ["Ảnh (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"]
}
