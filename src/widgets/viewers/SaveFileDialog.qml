import QtQuick
import QtQuick.Dialogs

// The system's save dialog for one attachment. A file of its own, loaded on first use.
FileDialog {
    title: "Lưu file"
    fileMode: FileDialog.SaveFile
}
