import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The single-pane chat page's composer: the files tray, the upload line, and the input row with
// the emoji button, the field, the camera and the hold-to-record microphone, and the round
// action button (save, send, or the attachment panel's plus). The page owns the panels; this
// bar asks for them through its signals.
Rectangle {
    id: bar
    objectName: "chatInputBar"
    property var chat: null
    property string conversationId
    property bool emojiOpen: false
    property bool attachmentsOpen: false
    // Answers whether a recording may start (the page refuses while an upload runs).
    property var mayRecord: function() { return true }
    // start() → "started" | "permissionJustGranted" | "permissionDenied", stop() → a clip or
    // nothing, cancel(), elapsed (ms); answers may come as promises.
    property var recorder: null
    // Takes the clipboard's files as inserted content and gives how many; with none the field pastes.
    property var pasteFiles: function() { return 0 }
    readonly property alias input: field
    readonly property string text: field.text

    signal toggleEmojiRequested()
    signal toggleAttachmentsRequested()
    signal backToKeyboardRequested()
    signal sendRequested()
    signal takePhotoRequested()
    signal pickFilesRequested()
    signal voiceClipReady(var clip)

    readonly property bool editing: !!chat && chat.editing !== null && chat.editing !== undefined
    readonly property bool replying: !!chat && chat.replyingTo !== null && chat.replyingTo !== undefined
    readonly property var pendingFiles: chat && chat.pendingFiles ? chat.pendingFiles : []
    readonly property bool uploading: !!chat && chat.uploadProgress !== null
                                      && chat.uploadProgress !== undefined
    readonly property bool empty: field.text.trim() === ""
    // Which action the round button does: "save", "send" or "attach".
    readonly property string action: editing ? "save" : (!empty || pendingFiles.length > 0) ? "send" : "attach"

    function focusInput() { field.forceActiveFocus() }
    // Puts text in the field with the cursor at the end; not typing, so no typing signal.
    function setText(value) {
        _programmatic = true
        field.text = value
        field.cursorPosition = field.length
        _programmatic = false
        _lastText = field.text
        if (chat) chat.setMessageText(field.text)
    }
    property bool _programmatic: false
    property string _lastText
    // The text-changed action: the chat keeps the text and sends the typing notifications.
    function textEdited(value) {
        if (_programmatic || value === _lastText) return
        _lastText = value
        if (chat) {
            chat.setMessageText(value)
            chat.onTyping()
        }
    }

    // ---------------------------------------------------------------- hold to record
    property bool recording: false
    property real startX: 0
    // 0 until the first move of the pointer.
    property real thresholdX: 0
    property real dragOffset: 0
    readonly property bool armed: recording && thresholdX !== 0 && startX + dragOffset <= thresholdX
    property var startAnswer: null
    property bool started: false
    // 0..1, how far towards the threshold the finger went.
    readonly property real slideProgress: {
        if (thresholdX === 0) return 0
        const span = Math.max(1, startX - thresholdX)
        return Math.max(0, Math.min(1, -dragOffset / span))
    }

    function _then(answer, done) {
        if (answer && typeof answer.then === "function") answer.then(done)
        else done(answer)
    }
    // Pointer down on the microphone at x (in the bar's coordinates).
    function pressMic(x) {
        if (!recorder || recording || !mayRecord()) return false
        startX = x
        thresholdX = 0
        dragOffset = 0
        started = false
        recording = true
        const answer = recorder.start()
        startAnswer = new Promise(function(resolve) {
            bar._then(answer, function(result) {
                const ok = recordingStrip.reportStart(result)
                bar.started = ok
                if (!ok) bar.recording = false
                resolve(ok)
            })
        })
        return true
    }
    function moveMic(x) {
        if (!recording) return
        if (thresholdX === 0) {
            const timerLeft = timerSlot.mapToItem(bar, 0, 0).x
            thresholdX = (startX + timerLeft) / 2
        }
        dragOffset = Math.min(0, x - startX)
    }
    function releaseMic() {
        if (!recording) return
        if (armed) { cancelMic(); return }
        recording = false
        const pending = startAnswer
        _then(pending, function(ok) {
            if (!ok) return
            bar._then(bar.recorder.stop(), function(clip) {
                if (clip) bar.voiceClipReady(clip)
                else AppToast.show("Giữ nút micro để ghi âm, thả ra để gửi")
            })
        })
    }
    function cancelMic() {
        if (!recording) return
        recording = false
        recorder.cancel()
    }

    color: Theme.surface
    implicitHeight: column.implicitHeight + 12
    Rectangle { width: parent.width; height: 1; color: Theme.outline }

    Column {
        id: column
        y: 6
        width: parent.width
        spacing: 6

        PendingFilesTray {
            objectName: "inputBarTray"
            visible: bar.pendingFiles.length > 0 && !bar.editing
            x: 12
            width: parent.width - 24
            files: bar.pendingFiles
            onRemoveAt: (index) => bar.chat.removePendingFileAt(index)
            onRemoveAll: bar.chat.clearPendingFiles()
            onAddRequested: bar.pickFilesRequested()
        }
        Item {
            objectName: "inputBarUpload"
            visible: bar.uploading
            x: 16
            width: parent.width - 32
            height: 22
            readonly property real fraction: bar.uploading
                                             ? Math.max(0, Math.min(1, Number(bar.chat.uploadProgress))) : 0
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Đang gửi file " + Math.round(fraction * 100) + "%"
            AppIcon { id: upIcon; anchors.verticalCenter: parent.verticalCenter; name: "upload"; size: 18; color: Theme.primary }
            Text {
                id: upLabel
                anchors.left: upIcon.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: "Đang gửi file"
                color: Theme.textSecondary
                font.pixelSize: 13
            }
            Rectangle {
                id: upTrack
                anchors.left: upLabel.right
                anchors.leftMargin: 10
                anchors.right: upPercent.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                height: 4
                radius: 2
                color: "#DCE6F5"
                Rectangle { width: upTrack.width * parent.parent.fraction; height: 4; radius: 2; color: Theme.primary }
            }
            Text {
                id: upPercent
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: Math.round(parent.fraction * 100) + "%"
                color: Theme.textSecondary
                font.pixelSize: 13
            }
        }

        Item {
            id: inputRow
            x: 8
            width: parent.width - 16
            height: Math.max(44, fieldBox.height)

            RoundIconButton {
                id: cancelEdit
                objectName: "inputBarCancelEdit"
                visible: bar.editing
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                width: 36
                height: 36
                iconName: "close"
                iconColor: "white"
                tooltip: "Hủy"
                background: Rectangle { radius: width / 2; color: "#3A4352" }
                onClicked: bar.chat.cancelEdit()
            }

            // The field with its header (edit or reply) and its input row.
            Rectangle {
                id: fieldBox
                anchors.left: cancelEdit.visible ? cancelEdit.right : parent.left
                anchors.leftMargin: cancelEdit.visible ? 6 : 0
                anchors.right: actionButton.left
                anchors.rightMargin: 8
                anchors.bottom: parent.bottom
                height: fieldColumn.implicitHeight
                radius: 22
                color: "#EEF1F5"

                Column {
                    id: fieldColumn
                    width: parent.width
                    ReplyPreview {
                        objectName: "inputBarEditHeader"
                        visible: bar.editing
                        x: 10
                        width: parent.width - 20
                        message: bar.editing ? bar.chat.editing : null
                        senderName: "Sửa tin nhắn"
                        iconName: "edit"
                        cancelTooltip: "Hủy sửa"
                        onCancelled: bar.chat.cancelEdit()
                    }
                    ReplyPreview {
                        objectName: "inputBarReply"
                        visible: !bar.editing && bar.replying
                        x: 10
                        width: parent.width - 20
                        message: bar.replying ? bar.chat.replyingTo : null
                        iconName: "reply"
                        cancelTooltip: "Hủy trả lời"
                        onCancelled: bar.chat.clearReply()
                    }
                    Item {
                        width: parent.width
                        height: 44

                        RoundIconButton {
                            id: emojiButton
                            objectName: "inputBarEmoji"
                            visible: !bar.recording
                            anchors.left: parent.left
                            anchors.leftMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            iconName: bar.emojiOpen ? "keyboard" : "emoji"
                            iconSize: 22
                            iconColor: bar.emojiOpen ? Theme.primary : Theme.textSecondary
                            tooltip: bar.emojiOpen ? "Bàn phím" : "Biểu tượng cảm xúc"
                            onClicked: bar.toggleEmojiRequested()
                        }
                        TextArea {
                            id: field
                            objectName: "inputBarField"
                            visible: !bar.recording
                            anchors.left: emojiButton.right
                            anchors.leftMargin: 2
                            anchors.right: cameraButton.visible ? cameraButton.left : parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            padding: 0
                            placeholderText: "Nhập tin nhắn..."
                            placeholderTextColor: Theme.hint
                            Accessible.name: bar.editing ? "Sửa tin nhắn" : "Soạn tin nhắn"
                            Accessible.description: "Enter để gửi"
                            wrapMode: TextEdit.NoWrap
                            textFormat: TextEdit.PlainText
                            font.family: Theme.fontFamily
                            font.pointSize: 15 * 0.75 * Theme.textScale
                            color: Theme.text
                            selectByMouse: true
                            clip: true
                            background: null
                            onTextChanged: bar.textEdited(text)
                            // A tap on the field brings the keyboard back in place of a panel.
                            TapHandler {
                                onTapped: if (bar.emojiOpen || bar.attachmentsOpen) bar.backToKeyboardRequested()
                            }
                            Keys.onPressed: (event) => {
                                if (field.inputMethodComposing) return
                                // One line: Tab moves on rather than typing a tab.
                                if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                                    const next = field.nextItemInFocusChain(event.key === Qt.Key_Tab)
                                    if (next) next.forceActiveFocus(Qt.TabFocusReason)
                                    event.accepted = true
                                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                    event.accepted = true
                                    bar.sendRequested()
                                } else if (event.matches(StandardKey.Paste)) {
                                    if (bar.pasteFiles() > 0) event.accepted = true
                                } else if (event.key === Qt.Key_Escape && bar.chat) {
                                    if (bar.editing) { bar.chat.cancelEdit(); event.accepted = true }
                                    else if (bar.replying) { bar.chat.clearReply(); event.accepted = true }
                                }
                            }
                        }
                        RoundIconButton {
                            id: cameraButton
                            objectName: "inputBarCamera"
                            visible: !bar.recording && bar.empty && !bar.editing
                            anchors.right: micButton.visible ? micButton.left : parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            iconName: "photo_camera"
                            iconSize: 22
                            tooltip: "Chụp ảnh"
                            onClicked: bar.takePhotoRequested()
                        }

                        // While recording: the timer (or the red delete circle once the cancel is
                        // armed) and the slide hint.
                        Item {
                            id: recordingStripRow
                            objectName: "inputBarRecording"
                            visible: bar.recording
                            anchors.left: parent.left
                            anchors.leftMargin: 8
                            anchors.right: micButton.left
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            Accessible.role: Accessible.StaticText
                            Accessible.name: bar.armed ? "Thả ra để huỷ ghi âm" : "Đang ghi âm"
                            Item {
                                id: timerSlot
                                width: 86
                                height: parent.height
                                RecordingStrip {
                                    id: recordingStrip
                                    anchors.fill: parent
                                    recorder: bar.recorder
                                    running: bar.recording
                                    timerOnly: true
                                    opacity: bar.armed ? 0 : 1
                                    scale: bar.armed ? 0.6 : 1
                                    Behavior on opacity { NumberAnimation { duration: 120 } }
                                    Behavior on scale { NumberAnimation { duration: 120 } }
                                }
                                Rectangle {
                                    objectName: "inputBarDiscard"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 34
                                    height: 34
                                    radius: 17
                                    color: Theme.danger
                                    opacity: bar.armed ? 1 : 0
                                    scale: bar.armed ? 1 : 0.6
                                    Behavior on opacity { NumberAnimation { duration: 120 } }
                                    Behavior on scale { NumberAnimation { duration: 120 } }
                                    AppIcon { anchors.centerIn: parent; name: "delete_outline"; size: 20; color: "white" }
                                }
                            }
                            Item {
                                id: hintClip
                                anchors.left: timerSlot.right
                                anchors.right: parent.right
                                height: parent.height
                                clip: true
                                Row {
                                    id: hint
                                    objectName: "inputBarSlideHint"
                                    x: Math.max(0, hintClip.width - width - 4) + bar.dragOffset
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 2
                                    visible: !bar.armed
                                    opacity: 1 - 0.8 * bar.slideProgress
                                    Repeater {
                                        model: 3
                                        AppIcon {
                                            required property int index
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: "chevron_left"
                                            size: 16
                                            color: Theme.textSecondary
                                            // A wave runs through the chevrons.
                                            opacity: {
                                                const t = ((recordingStripRow.wave - (2 - index) / 3) % 1 + 1) % 1
                                                const s = Math.sin(Math.PI * t)
                                                return 0.25 + 0.75 * s * s
                                            }
                                        }
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Vuốt sang để huỷ"
                                        color: Theme.textSecondary
                                        font.pixelSize: 13
                                    }
                                }
                                // The hint's left edge fades out over 28 px.
                                Rectangle {
                                    width: 28
                                    height: parent.height
                                    gradient: Gradient {
                                        orientation: Gradient.Horizontal
                                        GradientStop { position: 0; color: "#EEF1F5" }
                                        GradientStop { position: 1; color: "#00EEF1F5" }
                                    }
                                }
                            }
                            // 0..1, once every 1.2 s while recording: the wave through the chevrons.
                            property real wave: 0
                            NumberAnimation on wave {
                                from: 0
                                to: 1
                                duration: 1200
                                loops: Animation.Infinite
                                running: bar.recording
                            }
                        }

                        // Hold to record, slide left to cancel; from the keyboard Space or Enter
                        // starts and finishes, Escape cancels.
                        AbstractButton {
                            id: micButton
                            objectName: "inputBarMic"
                            visible: !!bar.recorder && (bar.recording || (bar.empty && !bar.editing))
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36
                            height: 36
                            focusPolicy: Qt.StrongFocus
                            Accessible.role: Accessible.Button
                            Accessible.name: bar.recording ? "Thả ra để gửi tin nhắn thoại" : "Giữ để ghi âm"
                            ToolTip.visible: hovered && !bar.recording
                            ToolTip.delay: Theme.tooltipDelay
                            ToolTip.text: "Giữ để ghi âm"
                            hoverEnabled: true
                            background: Rectangle {
                                radius: width / 2
                                color: bar.recording ? "#FDE3E3" : micButton.hovered ? "#14000000" : "transparent"
                            }
                            contentItem: Item {
                                AppIcon {
                                    anchors.centerIn: parent
                                    name: "mic"
                                    size: 22
                                    color: bar.recording ? Theme.danger : Theme.textSecondary
                                }
                            }
                            FocusRing { radius: width / 2; visible: micButton.visualFocus }
                            MouseArea {
                                anchors.fill: parent
                                preventStealing: true
                                onPressed: (mouse) => bar.pressMic(mapToItem(bar, mouse.x, mouse.y).x)
                                onPositionChanged: (mouse) => bar.moveMic(mapToItem(bar, mouse.x, mouse.y).x)
                                onReleased: bar.releaseMic()
                                onCanceled: bar.cancelMic()
                            }
                            Keys.onPressed: (event) => {
                                const key = event.key
                                if (key === Qt.Key_Space || key === Qt.Key_Return || key === Qt.Key_Enter) {
                                    if (!event.isAutoRepeat) {
                                        if (bar.recording) bar.releaseMic()
                                        else bar.pressMic(micButton.mapToItem(bar, 0, 0).x)
                                    }
                                    event.accepted = true
                                } else if (key === Qt.Key_Escape && bar.recording) {
                                    bar.cancelMic()
                                    event.accepted = true
                                }
                            }
                        }
                    }
                }
            }

            // Save, send, or the attachment panel's plus that turns into a cross.
            AbstractButton {
                id: actionButton
                objectName: "inputBarAction"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 1
                width: 42
                height: 42
                enabled: bar.action !== "save" || !bar.empty
                readonly property string tip: bar.action === "save" ? "Lưu"
                                            : bar.action === "send" ? "Gửi"
                                            : bar.attachmentsOpen ? "Đóng" : "Đính kèm"
                Accessible.role: Accessible.Button
                Accessible.name: tip
                ToolTip.visible: hovered || visualFocus
                ToolTip.delay: Theme.tooltipDelay
                ToolTip.text: tip
                hoverEnabled: true
                background: Rectangle {
                    radius: 21
                    color: !actionButton.enabled ? "#B8C0CC"
                           : actionButton.hovered ? Theme.primaryDark : Theme.primary
                }
                contentItem: Item {
                    AppIcon {
                        id: actionIcon
                        anchors.centerIn: parent
                        name: bar.action === "save" ? "check" : bar.action === "send" ? "send" : "add"
                        size: 22
                        color: "white"
                        rotation: bar.action === "attach" && bar.attachmentsOpen ? 45 : 0
                        Behavior on rotation { NumberAnimation { duration: 120 } }
                        // The icon changes with a short shrink and grow.
                        onNameChanged: iconPulse.restart()
                        SequentialAnimation {
                            id: iconPulse
                            NumberAnimation { target: actionIcon; property: "scale"; from: 0.6; to: 1; duration: 120 }
                        }
                    }
                }
                FocusRing { radius: width / 2; visible: actionButton.visualFocus }
                onClicked: {
                    if (bar.action === "attach") bar.toggleAttachmentsRequested()
                    else bar.sendRequested()
                }
            }
        }
    }
}
