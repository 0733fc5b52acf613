import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// The download of an accepted update; it cannot be dismissed. It ends with the client (the
// updater takes over) or is closed by its owner on failure.
Popup {
    id: dialog
    objectName: "updateProgressDialog"
    readonly property real progress: AppContext.update ? AppContext.update.downloadProgress : 0

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 360
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 24

    background: Rectangle { radius: 16; color: Theme.surface }

    contentItem: Column {
        Accessible.role: Accessible.Dialog
        Accessible.name: "Đang tải bản cập nhật"
        spacing: 14
        Row {
            spacing: 10
            AppIcon { name: "download"; size: 22; color: Theme.primary }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Đang tải bản cập nhật"
                font.pointSize: 16 * 0.75
                font.bold: true
                color: Theme.text
            }
        }
        ProgressBar {
            id: bar
            width: dialog.availableWidth
            height: 8
            from: 0
            to: 1
            value: dialog.progress
            indeterminate: dialog.progress <= 0
            Accessible.role: Accessible.ProgressBar
            Accessible.name: percent.text
            background: Rectangle { radius: 4; color: "#E2E8F0"; implicitHeight: 8 }
            // Drawn here: the style's own bar loses its moving blocks' nodes when it turns
            // from waiting to measured.
            contentItem: Item {
                implicitHeight: 8
                clip: true
                Rectangle {
                    visible: !bar.indeterminate
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: 4
                    color: Theme.primary
                }
                Rectangle {
                    id: runner
                    visible: bar.indeterminate
                    width: parent.width / 4
                    height: parent.height
                    radius: 4
                    color: Theme.primary
                    NumberAnimation on x {
                        from: -runner.width
                        to: runner.parent.width
                        duration: 1200
                        loops: Animation.Infinite
                        running: bar.indeterminate && bar.visible
                    }
                }
            }
        }
        Text {
            id: percent
            text: dialog.progress > 0 ? Math.round(dialog.progress * 100) + "%" : "Đang chuẩn bị..."
            font.pointSize: 13 * 0.75
            color: Theme.textSecondary
        }
    }
}
