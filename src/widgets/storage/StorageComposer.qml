import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The storage composer: pending files, pending tags, upload progress and the note field with
// "Thêm file", "Gắn tag" and "Lưu vào kho".
Rectangle {
    id: composer
    property var vm: null
    property bool tagInputOpen: false
    signal pickFilesRequested()
    signal sendRequested(string text)
    // Takes the clipboard's files into the tray and gives how many; with none the field pastes.
    property var pasteFiles: function() { return 0 }
    // A finished voice note ({path, durationMs, waveform}).
    signal voiceClipReady(var clip)
    // The voice recorder (see VoiceRecorder); without one there is no microphone button.
    property var recorder: null
    property bool recording: false

    function startRecording() {
        if (!recorder || recording || (vm && vm.uploading)) return
        recording = true
        recorder.start().then(function(result) {
            if (!recordingStrip.reportStart(result)) composer.recording = false
        })
    }
    function finishRecording() {
        if (!recording) return
        recording = false
        const answer = recorder.stop()
        focusInput()
        answer.then(function(clip) {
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

    readonly property bool showTags: tagInputOpen || (!!vm && vm.pendingTags.length > 0)
    function focusInput() { field.forceActiveFocus() }
    function takeText() {
        const text = field.text
        return text
    }
    function clearText() { field.text = "" }
    function restoreText(text) { if (field.text === "") field.text = text }
    function send() { sendRequested(field.text) }

    color: Theme.surface
    implicitHeight: column.implicitHeight + 16
    Rectangle { width: parent.width; height: 1; color: Theme.outline }

    Column {
        id: column
        x: 12
        y: 8
        width: parent.width - 24
        spacing: 6

        PendingFilesTray {
            objectName: "storagePendingFiles"
            width: parent.width
            visible: !!composer.vm && composer.vm.pendingFileCount > 0
            height: visible ? implicitHeight : 0
            files: composer.vm ? composer.vm.pendingFiles : []
            onRemoveAt: (index) => composer.vm.removePendingFile(index)
            onRemoveAll: composer.vm.clearPending()
            onAddRequested: composer.pickFilesRequested()
        }
        StorageTagInput {
            id: tags
            objectName: "pendingTags"
            width: parent.width
            visible: composer.showTags
            height: visible ? implicitHeight : 0
            tags: composer.vm ? composer.vm.pendingTags : []
            onTagsEdited: (next) => composer.vm.setPendingTagList(next)
        }
        Row {
            objectName: "uploadProgress"
            visible: !!composer.vm && composer.vm.uploading
            height: visible ? 22 : 0
            spacing: 8
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Đang lưu file " + progressText.text
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "upload"; size: 16; color: Theme.primary }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "Đang lưu file"; color: Theme.textSecondary }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - 200
                height: 4
                radius: 2
                color: Theme.outline
                Rectangle {
                    width: parent.width * (composer.vm ? composer.vm.uploadProgress : 0)
                    height: parent.height
                    radius: 2
                    color: Theme.primary
                }
            }
            Text {
                id: progressText
                anchors.verticalCenter: parent.verticalCenter
                text: Math.round((composer.vm ? composer.vm.uploadProgress : 0) * 100) + "%"
                color: Theme.textSecondary
            }
        }
        RecordingStrip {
            id: recordingStrip
            objectName: "storageRecording"
            visible: composer.recording
            width: parent.width
            height: visible ? implicitHeight : 0
            recorder: composer.recorder
            running: composer.recording
            finishLabel: "Lưu tin nhắn thoại"
            onCancelRequested: composer.cancelRecording()
            onFinishRequested: composer.finishRecording()
        }
        Row {
            visible: !composer.recording
            width: parent.width
            spacing: 4
            HoverIconButton {
                objectName: "storageAttach"
                anchors.bottom: parent.bottom
                iconName: "attach_file"
                tooltip: "Thêm file"
                onClicked: composer.pickFilesRequested()
            }
            HoverIconButton {
                objectName: "storageTagToggle"
                anchors.bottom: parent.bottom
                iconName: "tag"
                tooltip: "Gắn tag"
                active: composer.showTags
                onClicked: {
                    composer.tagInputOpen = !composer.tagInputOpen
                    if (composer.tagInputOpen && composer.vm && composer.vm.pendingTags.length === 0)
                        Qt.callLater(tags.focusField)
                }
            }
            Rectangle {
                width: parent.width - (composer.recorder ? 4 : 3) * 40
                height: Math.min(Math.max(field.implicitHeight, 36), 6 * 20 + 16)
                radius: 18
                color: Theme.background
                ScrollView {
                    anchors.fill: parent
                    TextArea {
                        id: field
                        objectName: "storageNote"
                        wrapMode: TextArea.Wrap
                        background: null
                        leftPadding: 14
                        rightPadding: 14
                        placeholderText: "Ghi chú, hoặc kéo thả / dán file vào đây..."
                        Accessible.name: "Ghi chú"
                        Keys.onPressed: (event) => {
                            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                    && !(event.modifiers & Qt.ShiftModifier)
                                    && field.preeditText === "") {
                                event.accepted = true
                                composer.send()
                            } else if (event.matches(StandardKey.Paste) && composer.pasteFiles() > 0) {
                                event.accepted = true
                            }
                        }
                        SpellCheck { objectName: "storageSpell" }
                    }
                }
            }
            HoverIconButton {
                objectName: "storageMic"
                visible: !!composer.recorder
                anchors.bottom: parent.bottom
                iconName: "mic"
                tooltip: "Ghi âm"
                onClicked: composer.startRecording()
            }
            HoverIconButton {
                objectName: "storageSend"
                anchors.bottom: parent.bottom
                iconName: "send"
                tooltip: "Lưu vào kho"
                onClicked: composer.send()
            }
        }
    }
}
