import QtQuick
import QtQuick.Dialogs

// The chat pane's file picker. A file of its own, loaded by address on first use, so that the
// dialogs module is not loaded with every screen at start.
FileDialog {
    title: "Chọn file"
    fileMode: FileDialog.OpenFiles
}
