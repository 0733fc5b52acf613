import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 800
    height: 600

    // The chat state's composer members, recording every call.
    QtObject {
        id: chat
        property string messageText: ""
        property var editing: null
        property var replyingTo: null
        property var pendingFiles: []
        property var uploadProgress: null
        property var calls: []
        function setMessageText(text) { messageText = text; calls.push("setMessageText") }
        function onTyping() { calls.push("onTyping") }
        function cancelEdit() { editing = null; calls.push("cancelEdit") }
        function clearReply() { replyingTo = null; calls.push("clearReply") }
        function removePendingFileAt(index) { calls.push("removePendingFileAt " + index) }
        function clearPendingFiles() { calls.push("clearPendingFiles") }
        function count(name) { return calls.filter(c => c === name).length }
    }

    // Keys the composer leaves alone reach the pane.
    Item {
        id: pane
        anchors.fill: parent
        property var keys: []
        Keys.onPressed: (event) => pane.keys.push(event.key)

        DesktopComposer {
            id: composer
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            chat: chat
            conversationId: "c1"
            // The pane's answer: how many files the clipboard gave the tray.
            property int pasteAsks: 0
            property int filesOnClipboard: 0
            pasteFiles: function() { pasteAsks += 1; return filesOnClipboard }
        }
    }

    SignalSpy { id: sendSpy; target: composer; signalName: "sendRequested" }
    SignalSpy { id: filesSpy; target: composer; signalName: "pickFilesRequested" }
    SignalSpy { id: voiceSpy; target: composer; signalName: "voiceClipReady" }

    // A recorder answering as told; `started` is what start() answers.
    QtObject {
        id: recorder
        property string startAnswer: "started"
        property var clip: null
        property int elapsed: 65000
        property var calls: []
        function start() { calls.push("start"); return startAnswer }
        function stop() {
            calls.push("stop")
            const c = clip
            return { then: function(done) { done(c) } }
        }
        function cancel() { calls.push("cancel") }
    }

    TestCase {
        name: "DesktopComposer"
        when: windowShown

        readonly property var input: composer.input

        function init() {
            composer.recorder = null
            composer.mayRecord = function() { return true }
            composer.setText("")
            chat.editing = null
            chat.replyingTo = null
            chat.pendingFiles = []
            chat.uploadProgress = null
            chat.calls = []
            pane.keys = []
            recorder.calls = []
            recorder.startAnswer = "started"
            recorder.clip = null
            for (const spy of [sendSpy, filesSpy, voiceSpy]) spy.clear()
            composer.pasteAsks = 0
            composer.filesOnClipboard = 0
            composer.focusInput()
            tryVerify(() => input.activeFocus)
        }
        function cleanup() {
            // Finish any composition a test left open.
            Fixtures.inputMethod(input, "", "")
        }
        function type(text) {
            for (const ch of text) keyClick(ch)
        }
        function find(name) {
            const item = findChild(composer, name)
            verify(item, name)
            return item
        }
        // Clicks a control once the composer has laid out its new state.
        function click(name) {
            const item = find(name)
            tryVerify(() => item.visible, 1000, name + " shown")
            waitForRendering(composer)
            mouseClick(item)
        }

        function test_enterSendsAndShiftEnterBreaksTheLine() {
            type("xin")
            keyClick(Qt.Key_Return)
            compare(sendSpy.count, 1)
            compare(input.text, "xin")
            keyClick(Qt.Key_Enter, Qt.KeypadModifier)
            compare(sendSpy.count, 2)
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            compare(sendSpy.count, 2)
            compare(input.text, "xin\n")
            type("chao")
            compare(input.text, "xin\nchao")
            compare(chat.messageText, "xin\nchao")
            compare(pane.keys.indexOf(Qt.Key_Return), -1)
        }

        function test_enterWhileComposingNeitherSends() {
            type("vi")
            Fixtures.inputMethod(input, "ệt", "")
            verify(input.inputMethodComposing)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter, Qt.KeypadModifier)
            compare(sendSpy.count, 0)
            Fixtures.inputMethod(input, "", "ệt")
            verify(!input.inputMethodComposing)
            keyClick(Qt.Key_Return)
            compare(sendSpy.count, 1)
        }

        function test_escapeCancelsTheEditThenTheReplyThenReachesThePane() {
            chat.replyingTo = { senderName: "Minh", content: "trả lời", imageUrl: null }
            chat.editing = { senderName: "Lan", content: "sửa", imageUrl: null }
            keyClick(Qt.Key_Escape)
            compare(chat.calls.filter(c => c !== "setMessageText"), ["cancelEdit"])
            compare(pane.keys.length, 0)
            keyClick(Qt.Key_Escape)
            compare(chat.calls.filter(c => c !== "setMessageText"), ["cancelEdit", "clearReply"])
            compare(pane.keys.length, 0)
            keyClick(Qt.Key_Escape)
            compare(chat.calls.filter(c => c !== "setMessageText"), ["cancelEdit", "clearReply"])
            compare(pane.keys, [Qt.Key_Escape])
        }

        function test_ctrlVTakesFilesOrElsePastesTheText_data() {
            return [
                { tag: "text only", files: 0, text: "dán" },
                { tag: "files taken", files: 2, text: "" },
            ]
        }
        function test_ctrlVTakesFilesOrElsePastesTheText(data) {
            composer.filesOnClipboard = data.files
            Fixtures.setClipboardText("dán")
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(composer.pasteAsks, 1)
            compare(input.text, data.text)
            compare(chat.messageText, data.text)
        }

        function test_typedShortcodeBecomesItsEmoji() {
            type("hi :d")
            wait(20)
            compare(input.text, "hi :d")
            keyClick(" ")
            tryCompare(input, "text", "hi \u{1F604} ")
            compare(input.cursorPosition, input.length)
            compare(chat.messageText, "hi \u{1F604} ")
            // Typing goes on after the emoji.
            type("B) ")
            tryCompare(input, "text", "hi \u{1F604} \u{1F60E} ")
        }

        function test_shortcodeInsideAWordOrBeforeTextIsHandledAsTyped() {
            type("ab:d ")
            wait(20)
            compare(input.text, "ab:d ")
            // Typed before existing text: the rest stays after the emoji.
            composer.setText(" cuối")
            input.cursorPosition = 0
            type("<3 ")
            tryCompare(input, "text", "\u2764  cuối")
            compare(input.cursorPosition, 2)
            // A draft put in by the pane is taken as it is.
            composer.setText("xem :d ")
            wait(20)
            compare(input.text, "xem :d ")
        }

        function test_noShortcodeWhileTheInputMethodComposes() {
            type("hi :d")
            // The input method commits the space and keeps composing the next word.
            Fixtures.inputMethod(input, "x", " ")
            verify(input.inputMethodComposing)
            wait(20)
            compare(input.text, "hi :d ")
            Fixtures.inputMethod(input, "", "")
            wait(20)
            compare(input.text, "hi :d ")
            // The same space typed without an input method is replaced.
            keyClick(Qt.Key_Backspace)
            keyClick(" ")
            tryCompare(input, "text", "hi \u{1F604} ")
        }

        function test_typingSignalsTypingButSetTextDoesNot() {
            type("a")
            compare(chat.count("onTyping"), 1)
            composer.setText("bản nháp")
            compare(chat.count("onTyping"), 1)
            compare(chat.messageText, "bản nháp")
            compare(input.cursorPosition, input.length)
            compare(composer.text, "bản nháp")
        }

        function test_editingShowsItsHeaderHidesTheTrayAndSavesWithACheck() {
            const send = find("composerSend")
            compare(send.tooltip, "Gửi")
            compare(send.iconName, "send")
            chat.pendingFiles = [{ name: "a.txt", size: 10, isImage: false, isVideo: false, url: "" }]
            verify(find("composerTray").visible)
            verify(find("composerAttach").visible)
            chat.editing = { senderName: "Lan", content: "nội dung cũ", imageUrl: null }
            const header = find("composerEditHeader")
            verify(header.visible)
            compare(findChild(header, "replyTitle").text, "Sửa tin nhắn")
            compare(findChild(header, "replyText").text, "nội dung cũ")
            compare(findChild(header, "replyCancel").tooltip, "Hủy sửa")
            verify(!find("composerTray").visible)
            verify(!find("composerAttach").visible)
            compare(send.tooltip, "Lưu")
            compare(send.iconName, "check")
            waitForRendering(composer)
            mouseClick(findChild(header, "replyCancel"))
            compare(chat.calls.filter(c => c !== "setMessageText"), ["cancelEdit"])
            verify(!header.visible)
        }

        function test_replyPanelQuotesTheMessageAndCancels() {
            chat.replyingTo = { senderName: "Minh", content: "", imageUrl: "" }
            const panel = find("composerReplyPanel")
            verify(panel.visible)
            compare(findChild(panel, "replyText").text, "File đính kèm")
            compare(findChild(panel, "replyCancel").tooltip, "Bỏ trả lời")
            waitForRendering(composer)
            mouseClick(findChild(panel, "replyCancel"))
            compare(chat.calls.filter(c => c !== "setMessageText"), ["clearReply"])
        }

        function test_trayActionsReachTheChatAndThePane() {
            chat.pendingFiles = [
                { name: "a.txt", size: 10, isImage: false, isVideo: false, url: "" },
                { name: "b.txt", size: 20, isImage: false, isVideo: false, url: "" }]
            const tray = find("composerTray")
            waitForRendering(tray)
            mouseClick(findChild(findChild(tray, "trayTile1"), "tileRemove"))
            mouseClick(findChild(tray, "trayRemoveAll"))
            mouseClick(findChild(tray, "trayAdd"))
            compare(chat.calls, ["removePendingFileAt 1", "clearPendingFiles"])
            compare(filesSpy.count, 1)
        }

        function test_uploadProgressShowsItsPercentage() {
            verify(!find("composerUpload").visible)
            chat.uploadProgress = 0.426
            verify(find("composerUpload").visible)
            compare(find("uploadPercent").text, "43%")
            chat.uploadProgress = 0
            verify(find("composerUpload").visible)
            compare(find("uploadPercent").text, "0%")
        }

        function test_microphoneOnlyWithARecorder() {
            verify(!find("composerMic").visible)
            composer.recorder = recorder
            verify(find("composerMic").visible)
            chat.editing = { senderName: "Lan", content: "x", imageUrl: null }
            verify(!find("composerMic").visible)
        }

        function test_recordingStartsFinishesAndCancels() {
            composer.recorder = recorder
            // Refused while the pane says no (an upload runs).
            composer.mayRecord = function() { return false }
            click("composerMic")
            compare(recorder.calls, [])
            verify(!composer.recording)

            composer.mayRecord = function() { return true }
            click("composerMic")
            verify(composer.recording)
            verify(find("composerRecording").visible)
            verify(!find("composerInput").visible)
            tryCompare(find("recordingTimer"), "text", "01:05")
            recorder.clip = { path: "/tmp/voice.m4a" }
            click("recordingSend")
            verify(!composer.recording)
            compare(voiceSpy.count, 1)
            compare(voiceSpy.signalArguments[0][0].path, "/tmp/voice.m4a")
            tryVerify(() => input.activeFocus)

            // Too short: no clip, nothing sent.
            click("composerMic")
            recorder.clip = null
            click("recordingSend")
            compare(voiceSpy.count, 1)

            click("composerMic")
            click("recordingCancel")
            verify(!composer.recording)
            compare(recorder.calls, ["start", "stop", "start", "stop", "start", "cancel"])

            // A start that is refused by the recorder ends the recording state.
            recorder.startAnswer = "permissionDenied"
            click("composerMic")
            verify(!composer.recording)
        }
    }
}
