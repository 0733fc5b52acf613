import QtQuick
import QtQuick.Dialogs

// The user's own picture file picker, read on first use: the rail holds its changer from the
// start, and the dialogs' module is not needed before a picture is chosen.
FileDialog {
    title: "Chọn ảnh đại diện"
    fileMode: FileDialog.OpenFile
    nameFilters: ["Ảnh (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"]
}
