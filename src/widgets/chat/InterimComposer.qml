import QtQuick
import QtQuick.Controls
import KorviChat

// A plain text composer with the desktop composer's interface, used until the full one (reply and
// edit headers, file tray, emoji picker, attachments) lands in its place.
Rectangle {
    id: composer
    property var chat
    property string conversationId
    property var mayRecord: function() { return true }
    readonly property string text: input.text
    signal sendRequested()
    signal pickFilesRequested()
    signal pickContactRequested()
    signal pasteRequested()
    signal voiceClipReady(var clip)

    property bool settingText: false
    function focusInput() { input.forceActiveFocus() }
    function releaseFocus() { input.focus = false }
    function setText(text) {
        settingText = true
        input.text = text
        input.cursorPosition = input.length
        settingText = false
    }

    height: Math.min(160, Math.max(56, input.implicitHeight + 20))
    color: Theme.surface
    Rectangle { width: parent.width; height: 1; color: Theme.outline }
    TextArea {
        id: input
        objectName: "composerInput"
        anchors.fill: parent
        anchors.margins: 10
        placeholderText: "Nhập tin nhắn..."
        wrapMode: TextEdit.Wrap
        font.pointSize: 15 * 0.75
        background: null
        onTextChanged: {
            if (!composer.chat || text === composer.chat.messageText) return
            composer.chat.setMessageText(text)
            if (!composer.settingText) composer.chat.onTyping()
        }
        Keys.onPressed: (event) => {
            if (input.preeditText !== "") return
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                if (event.modifiers & Qt.ShiftModifier) return
                composer.sendRequested()
                event.accepted = true
            } else if (event.key === Qt.Key_Escape && composer.chat) {
                if (composer.chat.editing) { composer.chat.cancelEdit(); event.accepted = true }
                else if (composer.chat.replyingTo) { composer.chat.clearReply(); event.accepted = true }
            }
        }
    }
}
