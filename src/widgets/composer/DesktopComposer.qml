import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The desktop chat pane's composer: edit header, files tray, reply strip and upload progress
// above the input row. It reads the chat state and calls its composer actions; sending, picking
// files or a contact and clipboard files are the pane's, through the signals.
Rectangle {
    id: composer
    // The chat view model, or anything with the same composer members.
    property var chat: null
    property string conversationId
    // Answers whether a recording may start (the pane warns while an upload runs).
    property var mayRecord: function() { return true }
    // The voice recorder: start() → "started" | "permissionJustGranted" | "permissionDenied",
    // stop() → a clip or nothing, cancel(), elapsed (ms); either answer may come as a promise.
    // Without one there is no microphone button.
    property var recorder: null
    property bool recording: false
    readonly property string text: inputArea.text
    readonly property Item input: inputArea

    signal sendRequested()
    // Ctrl+Up in an empty field.
    signal editLastRequested()
    // Page Up (-1) and Page Down (1) scroll the messages, not the field.
    signal pageRequested(int direction)
    // Up in an empty field: the keys go to the message list.
    signal messagesRequested()
    signal pickFilesRequested()
    signal pickContactRequested()
    // Takes the clipboard's files into the tray and gives how many; with none the field pastes.
    property var pasteFiles: function() { return 0 }
    signal pollRequested()
    signal locationRequested()
    signal voiceClipReady(var clip)

    readonly property bool editing: !!chat && chat.editing !== null && chat.editing !== undefined
    readonly property bool replying: !!chat && chat.replyingTo !== null && chat.replyingTo !== undefined
    readonly property var pendingFiles: chat && chat.pendingFiles ? chat.pendingFiles : []
    readonly property bool uploading: !!chat && chat.uploadProgress !== null
                                      && chat.uploadProgress !== undefined

    function focusInput() { inputArea.forceActiveFocus() }
    // Puts text in the field with the cursor at the end; not typing, so no typing signal.
    function setText(value) {
        _programmatic = true
        _shortcodeDue = false
        inputArea.text = value
        inputArea.cursorPosition = inputArea.length
        _programmatic = false
        _lastText = inputArea.text
        if (chat) chat.setMessageText(inputArea.text)
    }

    property bool _programmatic: false
    property bool _shortcodeDue: false
    // The field also reports a change when only the composing text came or went.
    property string _lastText

    function _textChanged() {
        if (_programmatic || inputArea.text === _lastText) return
        _lastText = inputArea.text
        if (chat) {
            chat.setMessageText(inputArea.text)
            chat.onTyping()
        }
        // Looked at once the input event is over: an input method commits text before it
        // sets its new composing text, so the composing state is only known then.
        _shortcodeDue = true
        Qt.callLater(_replaceShortcode)
    }
    function _replaceShortcode() {
        if (!_shortcodeDue) return
        _shortcodeDue = false
        const replaced = EmojiCatalog.replaceEmojiShortcode(inputArea.text, inputArea.cursorPosition,
                                                            inputArea.inputMethodComposing)
        if (!replaced) return
        _programmatic = true
        inputArea.text = replaced.text
        inputArea.cursorPosition = replaced.cursor
        _programmatic = false
        _lastText = inputArea.text
        if (chat) chat.setMessageText(inputArea.text)
    }
    function _keyPressed(event) {
        if (inputArea.inputMethodComposing || inputArea.preeditText !== "") return
        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        if (enter && !(event.modifiers & Qt.ShiftModifier)) {
            event.accepted = true
            sendRequested()
        } else if (event.key === Qt.Key_Up && (event.modifiers & Qt.ControlModifier)
                   && inputArea.text === "" && !editing) {
            event.accepted = true
            editLastRequested()
        } else if (event.key === Qt.Key_Up && event.modifiers === Qt.NoModifier
                   && inputArea.text === "" && !editing) {
            event.accepted = true
            messagesRequested()
        } else if ((event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown)
                   && event.modifiers === Qt.NoModifier) {
            event.accepted = true
            pageRequested(event.key === Qt.Key_PageUp ? -1 : 1)
        } else if (event.matches(StandardKey.Paste)) {
            // Copied files go to the tray; anything else the field pastes as usual.
            if (pasteFiles() > 0) event.accepted = true
        } else if (event.key === Qt.Key_Escape && chat) {
            if (editing) {
                chat.cancelEdit()
                event.accepted = true
            } else if (replying) {
                chat.clearReply()
                event.accepted = true
            }
        }
    }

    // Answers of the recorder may be plain values or promises.
    function _then(answer, done) {
        if (answer && typeof answer.then === "function") answer.then(done)
        else done(answer)
    }
    function startRecording() {
        if (!recorder || recording || !mayRecord()) return
        recording = true
        _then(recorder.start(), function(result) {
            if (!recordingStrip.reportStart(result)) composer.recording = false
        })
    }
    function finishRecording() {
        if (!recording) return
        recording = false
        const answer = recorder.stop()
        focusInput()
        _then(answer, function(clip) {
            if (!clip) AppToast.show("Tin nhắn thoại quá ngắn")
            else composer.voiceClipReady(clip)
        })
    }
    function cancelRecording() {
        if (!recording) return
        recording = false
        recorder.cancel()
        focusInput()
    }

    color: Theme.surface
    implicitHeight: column.implicitHeight + 16
    implicitWidth: 480

    Rectangle { width: parent.width; height: 1; color: Theme.outline }

    Column {
        id: column
        y: 8
        width: parent.width
        spacing: 6

        ReplyPreview {
            objectName: "composerEditHeader"
            visible: composer.editing
            x: 12
            width: parent.width - 24
            message: composer.editing ? composer.chat.editing : null
            senderName: "Sửa tin nhắn"
            iconName: "edit"
            cancelTooltip: "Hủy sửa"
            onCancelled: composer.chat.cancelEdit()
        }
        PendingFilesTray {
            objectName: "composerTray"
            visible: composer.pendingFiles.length > 0 && !composer.editing
            x: 12
            width: parent.width - 24
            files: composer.pendingFiles
            onRemoveAt: (index) => composer.chat.removePendingFileAt(index)
            onRemoveAll: composer.chat.clearPendingFiles()
            onAddRequested: composer.pickFilesRequested()
        }
        ReplyPanel {
            objectName: "composerReplyPanel"
            visible: composer.replying
            width: parent.width
            message: composer.replying ? composer.chat.replyingTo : null
            onCancelled: composer.chat.clearReply()
        }
        Item {
            objectName: "composerUpload"
            visible: composer.uploading
            x: 16
            width: parent.width - 32
            height: 22
            readonly property real fraction: composer.uploading
                                             ? Math.max(0, Math.min(1, Number(composer.chat.uploadProgress))) : 0
            AppIcon {
                id: uploadIcon
                anchors.verticalCenter: parent.verticalCenter
                name: "upload"
                size: 18
                color: Theme.primary
            }
            Text {
                id: uploadLabel
                anchors.left: uploadIcon.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: "Đang gửi file"
                color: Theme.textSecondary
                font.pixelSize: 13
            }
            Rectangle {
                id: track
                anchors.left: uploadLabel.right
                anchors.leftMargin: 10
                anchors.right: percent.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                height: 4
                radius: 2
                color: "#DCE6F5"
                Rectangle {
                    objectName: "uploadBar"
                    width: track.width * parent.parent.fraction
                    height: parent.height
                    radius: 2
                    color: Theme.primary
                }
            }
            Text {
                id: percent
                objectName: "uploadPercent"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: Math.round(parent.fraction * 100) + "%"
                color: Theme.textSecondary
                font.pixelSize: 13
            }
        }

        // The input row, its buttons at the bottom as the field grows.
        Item {
            id: inputRow
            x: 8
            width: parent.width - 16
            height: Math.max(40, field.height)

            Row {
                id: leading
                visible: !composer.recording
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 2
                spacing: 2
                RoundIconButton {
                    id: attachButton
                    objectName: "composerAttach"
                    visible: !composer.editing
                    iconName: "attach_file"
                    iconSize: 22
                    iconColor: attachMenu.visible ? Theme.primary : Theme.textSecondary
                    tooltip: "Đính kèm"
                    onClicked: attachMenu.popup(attachButton, 0, -attachMenu.implicitHeight - 4)
                    Menu {
                        id: attachMenu
                        objectName: "composerAttachMenu"
                        padding: 4
                        background: Rectangle {
                            implicitWidth: 180
                            radius: Theme.menuRadius
                            color: Theme.surface
                            border.color: Theme.outline
                        }
                        Repeater {
                            model: [
                                { icon: "insert_drive_file", label: "File", action: () => composer.pickFilesRequested() },
                                { icon: "contact_card", label: "Danh thiếp", action: () => composer.pickContactRequested() },
                                { icon: "poll", label: "Bình chọn", action: () => composer.pollRequested() },
                                { icon: "location_on", label: "Vị trí", action: () => composer.locationRequested() }
                            ]
                            delegate: AppMenuItem {}
                        }
                    }
                }
                EmojiPickerButton {
                    objectName: "composerEmoji"
                    target: inputArea
                    changedAction: function(value) { if (composer.chat) composer.chat.setMessageText(value) }
                }
            }

            Rectangle {
                id: field
                visible: !composer.recording
                anchors.left: leading.right
                anchors.leftMargin: 4
                anchors.right: trailing.left
                anchors.rightMargin: 6
                anchors.bottom: parent.bottom
                height: Math.min(inputArea.implicitHeight, Math.ceil(metrics.lineSpacing * 6)) + 14
                radius: 20
                color: "#EEF1F5"
                FontMetrics { id: metrics; font: inputArea.font }
                ScrollView {
                    id: scroller
                    anchors.fill: parent
                    anchors.topMargin: 7
                    anchors.bottomMargin: 7
                    anchors.leftMargin: 12
                    anchors.rightMargin: 6
                    contentWidth: availableWidth
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    TextArea {
                        id: inputArea
                        objectName: "composerInput"
                        padding: 0
                        rightPadding: 6
                        placeholderText: "Nhập tin nhắn..."
                        Accessible.name: composer.editing ? "Sửa tin nhắn" : "Soạn tin nhắn"
                        Accessible.description: "Enter để gửi, Shift+Enter để xuống dòng, "
                                                + "Ctrl+Mũi tên lên để sửa tin nhắn cuối của bạn"
                        placeholderTextColor: Theme.hint
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.px(15)
                        color: Theme.text
                        selectByMouse: true
                        background: null
                        Keys.onPressed: (event) => composer._keyPressed(event)
                        onTextChanged: composer._textChanged()
                        SpellCheck { objectName: "composerSpell" }
                    }
                }
            }

            Row {
                id: trailing
                visible: !composer.recording
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 2
                spacing: 4
                RoundIconButton {
                    objectName: "composerMic"
                    visible: !!composer.recorder && !composer.editing
                    iconName: "mic"
                    iconSize: 22
                    tooltip: "Ghi âm tin nhắn thoại"
                    onClicked: composer.startRecording()
                }
                RoundIconButton {
                    id: sendButton
                    objectName: "composerSend"
                    iconName: composer.editing ? "check" : "send"
                    iconSize: 20
                    iconColor: "white"
                    tooltip: composer.editing ? "Lưu" : "Gửi"
                    background: Rectangle {
                        radius: width / 2
                        color: sendButton.hovered ? Theme.primaryDark : Theme.primary
                    }
                    onClicked: composer.sendRequested()
                }
            }

            // While recording: cancel, the timer, and send.
            RecordingStrip {
                id: recordingStrip
                objectName: "composerRecording"
                visible: composer.recording
                anchors.fill: parent
                recorder: composer.recorder
                running: composer.recording
                finishLabel: "Gửi tin nhắn thoại"
                onCancelRequested: composer.cancelRecording()
                onFinishRequested: composer.finishRecording()
            }
        }
    }
}
