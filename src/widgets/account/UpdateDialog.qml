import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// Offers a new version: its name and release note, "Để sau" unless the update is forced, and
// "Cập nhật và mở lại". A forced update cannot be dismissed.
Popup {
    id: dialog
    objectName: "updateDialog"
    property var version: ({})
    readonly property bool forced: !!version && version.forceUpdate === true
    property bool _accepted: false
    signal answered(bool accepted)

    function accept() { _accepted = true; close() }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 48 : 440)
    modal: true
    focus: true
    closePolicy: forced ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    padding: 24
    onOpened: updateButton.forceActiveFocus()
    onClosed: answered(_accepted)

    background: Rectangle { radius: 16; color: Theme.surface }

    contentItem: Column {
        Accessible.role: Accessible.Dialog
        Accessible.name: heading.text
        spacing: 16
        Row {
            spacing: 12
            Rectangle {
                width: 44
                height: 44
                radius: 12
                color: dialog.forced ? "#FEE2E2" : "#DBEAFE"
                AppIcon {
                    anchors.centerIn: parent
                    name: dialog.forced ? "warning" : "system_update"
                    size: 24
                    color: dialog.forced ? Theme.danger : Theme.primary
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    id: heading
                    text: dialog.forced ? "Cần cập nhật bắt buộc" : "Có bản cập nhật mới"
                    font.pointSize: 17 * 0.75
                    font.bold: true
                    color: Theme.text
                }
                Text {
                    text: "Phiên bản " + (dialog.version ? dialog.version.version : "")
                    font.pointSize: 13 * 0.75
                    color: Theme.textSecondary
                }
            }
        }
        ScrollView {
            width: dialog.availableWidth
            height: Math.min(320, note.implicitHeight)
            clip: true
            Text {
                id: note
                width: dialog.availableWidth
                text: dialog.version && dialog.version.releaseNote ? dialog.version.releaseNote
                                                                    : "(Không có mô tả)"
                wrapMode: Text.Wrap
                font.pointSize: 13.5 * 0.75
                color: Theme.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            AppButton {
                id: laterButton
                visible: !dialog.forced
                text: "Để sau"
                outlined: true
                onClicked: dialog.close()
                Keys.onReturnPressed: dialog.close()
                KeyNavigation.right: updateButton
            }
            AppButton {
                id: updateButton
                text: "Cập nhật và mở lại"
                iconName: "system_update"
                onClicked: dialog.accept()
                Keys.onReturnPressed: dialog.accept()
                Keys.onEnterPressed: dialog.accept()
                KeyNavigation.left: laterButton
            }
        }
    }
}
