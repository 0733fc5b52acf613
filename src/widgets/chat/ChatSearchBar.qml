import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The in-conversation search of the desktop pane. Enter goes to the older match, Shift+Enter to
// the newer one, Escape closes.
Item {
    id: bar
    property var chat
    signal closeRequested()

    function focusField() { field.forceActiveFocus() }
    function clear() { field.text = "" }

    readonly property bool hasResults: !!chat && chat.searchTotal > 0

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 20; color: Theme.textSecondary }
        TextField {
            id: field
            objectName: "chatSearchField"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 20 - counter.width - older.width - newer.width - closeButton.width - 5 * 8
            placeholderText: "Tìm trong hội thoại"
            font.pixelSize: 14
            background: Rectangle { radius: 8; color: "#F1F5F9" }
            leftPadding: 10
            onTextEdited: if (bar.chat) bar.chat.search(text)
            Keys.onPressed: (event) => {
                if (event.isAutoRepeat && event.key === Qt.Key_Escape) return
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    if (!bar.chat) return
                    if (event.modifiers & Qt.ShiftModifier) bar.chat.searchNext()
                    else bar.chat.searchPrevious()
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape) {
                    bar.closeRequested()
                    event.accepted = true
                }
            }
        }
        Text {
            id: counter
            objectName: "searchLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: bar.chat ? bar.chat.searchLabel : "0/0"
            color: Theme.textSecondary
            font.pixelSize: 13
        }
        HoverIconButton {
            id: older
            objectName: "searchOlder"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "keyboard_arrow_up"
            tooltip: "Cũ hơn"
            hoverBackground: true
            enabled: bar.hasResults
            opacity: enabled ? 1 : 0.4
            onClicked: if (enabled) bar.chat.searchPrevious()
        }
        HoverIconButton {
            id: newer
            objectName: "searchNewer"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "keyboard_arrow_down"
            tooltip: "Mới hơn"
            hoverBackground: true
            enabled: bar.hasResults
            opacity: enabled ? 1 : 0.4
            onClicked: if (enabled) bar.chat.searchNext()
        }
        HoverIconButton {
            id: closeButton
            objectName: "searchClose"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            tooltip: "Đóng (Esc)"
            hoverBackground: true
            onClicked: bar.closeRequested()
        }
    }
}
