import QtQuick
import QtTest
import KorviChat

// The single-pane page's composer and its panels: the action button's modes, hold to record
// with the slide to cancel, the emoji panel's editing, the photo grid's paging and order of
// choosing over a generated pictures folder, and the gallery's remembered album order.
Item {
    id: root
    width: 420
    height: 760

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
        function clearReply() { replyingTo = null }
        function removePendingFileAt(index) {}
        function clearPendingFiles() {}
    }
    QtObject {
        id: recorder
        property var clip: null
        property int elapsed: 3000
        property var calls: []
        function start() { calls.push("start"); return "started" }
        function stop() { calls.push("stop"); const c = clip; return { then: function(done) { done(c) } } }
        function cancel() { calls.push("cancel") }
    }

    ChatInputBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: implicitHeight
        chat: chat
        conversationId: "c1"
        recorder: recorder
    }
    SignalSpy { id: voiceSpy; target: bar; signalName: "voiceClipReady" }
    SignalSpy { id: attachSpy; target: bar; signalName: "toggleAttachmentsRequested" }
    SignalSpy { id: sendSpy; target: bar; signalName: "sendRequested" }

    Component { id: panelComponent; AttachmentPanel { panelHeight: 300; availableHeight: 700 } }
    Component { id: galleryComponent; GalleryView { anchors.fill: parent } }
    Component { id: emojiComponent; EmojiPanel { panelHeight: 300; width: 400 } }
    Component { id: albumModel; PhotoAlbumModel {} }
    Component { id: libraryComponent; PhotoLibrary {} }

    TestCase {
        name: "ChatInputPanels"
        when: windowShown

        function init() {
            bar.setText("")
            chat.editing = null
            chat.pendingFiles = []
            chat.calls = []
            recorder.calls = []
            recorder.clip = null
            bar.attachmentsOpen = false
            bar.mayRecord = function() { return true }
            for (const spy of [voiceSpy, attachSpy, sendSpy]) spy.clear()
        }
        function find(under, name) {
            const item = findChild(under, name)
            verify(item, name)
            return item
        }

        function test_actionButtonFollowsTextFilesAndEditing_data() {
            return [
                { tag: "empty", text: "", files: [], editing: null, action: "attach", tip: "Đính kèm", side: true },
                { tag: "spaces only", text: "   ", files: [], editing: null, action: "attach", tip: "Đính kèm", side: true },
                { tag: "text", text: "chào", files: [], editing: null, action: "send", tip: "Gửi", side: false },
                { tag: "files only", text: "", files: [{ name: "a.png", size: 10 }], editing: null, action: "send", tip: "Gửi", side: true },
                { tag: "editing", text: "sửa", files: [], editing: { content: "x" }, action: "save", tip: "Lưu", side: false },
            ]
        }
        function test_actionButtonFollowsTextFilesAndEditing(data) {
            chat.editing = data.editing
            chat.pendingFiles = data.files
            bar.setText(data.text)
            compare(bar.action, data.action)
            const button = find(bar, "inputBarAction")
            compare(button.Accessible.name, data.tip)
            compare(find(bar, "inputBarCamera").visible, data.side)
            compare(find(bar, "inputBarMic").visible, data.side)
        }

        function test_saveIsDisabledWhileTheEditIsEmptyAndPlusTurnsWhilePanelOpen() {
            chat.editing = { content: "x" }
            bar.setText("  ")
            verify(!find(bar, "inputBarAction").enabled)
            chat.editing = null
            bar.attachmentsOpen = true
            compare(find(bar, "inputBarAction").Accessible.name, "Đóng")
            mouseClick(find(bar, "inputBarAction"))
            compare(attachSpy.count, 1)
            compare(sendSpy.count, 0)
        }

        function test_typingReachesTheChatAndEnterSends() {
            bar.focusInput()
            keyClick("a")
            compare(chat.messageText, "a")
            verify(chat.calls.indexOf("onTyping") >= 0)
            keyClick(Qt.Key_Return)
            compare(sendSpy.count, 1)
            // Tab leaves the one-line field for the next control instead of typing a tab.
            keyClick(Qt.Key_Tab)
            compare(chat.messageText, "a")
            verify(!bar.input.activeFocus)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(bar.input.activeFocus)
        }

        // Holds the microphone, moves to `toX` (0..1 of the bar's width), maybe back, and lifts.
        function hold(path) {
            const mic = find(bar, "inputBarMic")
            const p = mic.mapToItem(bar, mic.width / 2, mic.height / 2)
            mousePress(bar, p.x, p.y)
            for (const x of path) mouseMove(bar, x, p.y)
            const armed = bar.armed
            mouseRelease(bar, path.length ? path[path.length - 1] : p.x, p.y)
            return armed
        }
        function test_holdToRecordSendsOrCancelsBySliding_data() {
            return [
                { tag: "lifted in place", path: [], armed: false, sent: 1, calls: ["start", "stop"] },
                { tag: "slid past the threshold", path: [300, 100, 20], armed: true, sent: 0, calls: ["start", "cancel"] },
                { tag: "slid back before lifting", path: [300, 20, 380], armed: false, sent: 1, calls: ["start", "stop"] },
            ]
        }
        function test_holdToRecordSendsOrCancelsBySliding(data) {
            recorder.clip = { path: "/tmp/v.m4a" }
            compare(hold(data.path), data.armed)
            tryCompare(recorder, "calls", data.calls)
            compare(voiceSpy.count, data.sent)
            verify(!bar.recording)
        }
        function test_armedRecordingShowsTheRedDeleteCircle() {
            const mic = find(bar, "inputBarMic")
            const p = mic.mapToItem(bar, mic.width / 2, mic.height / 2)
            mousePress(bar, p.x, p.y)
            verify(bar.recording)
            verify(find(bar, "inputBarRecording").visible)
            verify(!find(bar, "inputBarField").visible)
            mouseMove(bar, p.x - 10, p.y)
            verify(!bar.armed)
            verify(find(bar, "inputBarSlideHint").visible)
            mouseMove(bar, 10, p.y)
            verify(bar.armed)
            verify(!find(bar, "inputBarSlideHint").visible)
            tryCompare(find(bar, "inputBarDiscard"), "opacity", 1)
            mouseRelease(bar, 10, p.y)
            compare(recorder.calls, ["start", "cancel"])
        }
        function test_refusedOrTooShortRecordingSendsNothing() {
            bar.mayRecord = function() { return false }
            hold([])
            compare(recorder.calls, [])
            bar.mayRecord = function() { return true }
            // The recorder drops a clip under a second: nothing to send.
            recorder.clip = null
            hold([])
            tryCompare(recorder, "calls", ["start", "stop"])
            compare(voiceSpy.count, 0)
        }

        function test_emojiPanelInsertsAtTheCursorAndBackspaceTakesAWholeEmoji() {
            const changes = []
            const panel = createTemporaryObject(emojiComponent, root, {
                target: bar.input, changed: function(t) { changes.push(t) } })
            bar.setText("ab")
            bar.input.cursorPosition = 1
            panel.insert("😀")
            compare(bar.input.text, "a😀b")
            compare(bar.input.cursorPosition, 3)
            compare(changes, ["a😀b"])
            bar.input.select(0, 1)
            panel.insert("👍")
            compare(bar.input.text, "👍😀b")
            bar.input.cursorPosition = 4
            panel.backspace()
            compare(bar.input.text, "👍b")
            compare(changes.length, 3)
            // While the picker searches, the panel keeps one row of results.
            panel.picker.startSearch()
            compare(panel.height, 400 / 8 + 8 + 48)
        }

        function test_albumPagesComeOnlyNearTheEndAndAStalePageIsDropped() {
            const folder = Fixtures.picturesFolder("paging")
            for (let i = 0; i < 12; ++i) Fixtures.pictureAged(folder, "p" + (i < 10 ? "0" : "") + i, 100 + i)
            const other = Fixtures.picturesFolder("paging-other")
            Fixtures.pictureAged(other, "only", 5)
            const model = createTemporaryObject(albumModel, root, { pageSize: 5, threshold: 2 })
            model.open({ id: "a", folder: folder })
            tryCompare(model, "count", 5)
            verify(model.hasMore)
            // Newest first.
            compare(model.photoAt(0).name, "p00.png")
            model.rowShown(2)
            compare(model.loading, false)
            model.rowShown(3)
            verify(model.loading)
            // Never two pages at once.
            model.rowShown(4)
            tryCompare(model, "count", 10)
            model.rowShown(9)
            tryCompare(model, "count", 12)
            verify(!model.hasMore)

            // Another album chosen while a page is on its way: only the new album's photos.
            model.open({ id: "a", folder: folder })
            model.open({ id: "b", folder: other })
            tryCompare(model, "loading", false)
            compare(model.count, 1)
            compare(model.photoAt(0).name, "only.png")
        }

        function test_panelSendsPhotosInTheOrderChosen() {
            const folder = Fixtures.picturesFolder("panel")
            for (let i = 0; i < 4; ++i) Fixtures.pictureAged(folder, "pic" + i, 10 + i)
            const panel = createTemporaryObject(panelComponent, root, { folder: folder })
            tryCompare(panel.library, "access", "granted")
            const grid = panel.grid
            tryCompare(grid, "count", 4)
            const sent = []
            panel.sendRequested.connect(function(list) { for (const p of list) sent.push(p.name) })
            waitForRendering(grid)
            const send = find(panel, "attachmentSend")
            verify(!send.visible)
            // Tiles 3, 1, 4 and 2 in that order, 4 un-chosen again by a second tap.
            for (const i of [2, 0, 3, 3, 1]) mouseClick(grid.itemAtIndex(i))
            compare(panel.choiceNumber(panel.photos.photoAt(1).photoId), 3)
            verify(send.visible)
            compare(send.text, "Gửi 3")
            mouseClick(send)
            compare(sent, ["pic2.png", "pic0.png", "pic1.png"])
            compare(panel.chosen.length, 0)
        }

        function test_panelWithoutAFolderShowsHowToGrantAccessAndCollapsesWhenRaised() {
            const panel = createTemporaryObject(panelComponent, root, { folder: "/nonexistent/pictures" })
            tryCompare(panel.library, "access", "denied")
            verify(find(panel, "attachmentNoAccess").visible)
            verify(!panel.collapse())
            panel.fraction = 1
            verify(panel.expanded)
            compare(find(panel, "attachmentHeader").opacity, 1)
            verify(panel.collapse())
            tryCompare(panel, "fraction", panel.normalFraction)
        }

        function test_galleryKeepsTheAlbumOrderAndTheAllAlbumFirst() {
            const folder = Fixtures.picturesFolder("gallery")
            Fixtures.pictureAged(folder + "/Ảnh cũ", "a", 1000)
            Fixtures.pictureAged(folder + "/Biển", "b", 2000)
            Fixtures.pictureAged(folder + "/Zoo", "c", 3000)
            const names = (g) => g.library.albums.map(a => a.name)
            let gallery = createTemporaryObject(galleryComponent, root, { folder: folder })
            tryCompare(gallery.library, "access", "granted")
            // The default order: newest first.
            compare(gallery.library.sortOrder, "dateDescending")
            compare(names(gallery), ["Tất cả", "Ảnh cũ", "Biển", "Zoo"])
            const sort = find(gallery, "gallerySort")
            tryVerify(() => sort.visible)
            waitForRendering(gallery)
            mouseClick(sort)
            const menu = find(gallery, "gallerySortMenu")
            tryVerify(() => menu.opened)
            const item = menu.itemAt(1)
            compare(item.objectName, "gallerySort_nameDescending")
            verify(!item.checked)
            verify(menu.itemAt(3).checked)
            mouseClick(item)
            compare(gallery.library.sortOrder, "nameDescending")
            compare(names(gallery), ["Tất cả", "Zoo", "Biển", "Ảnh cũ"])
            gallery.library.sortOrder = "nameAscending"
            // Accent-insensitive: "Ảnh" sorts as "Anh".
            compare(names(gallery), ["Tất cả", "Ảnh cũ", "Biển", "Zoo"])
            gallery.library.sortOrder = "nameDescending"
            gallery.destroy()

            // The next visit finds the order that was chosen.
            gallery = createTemporaryObject(galleryComponent, root, { folder: folder })
            compare(gallery.library.sortOrder, "nameDescending")
            tryCompare(gallery.library, "access", "granted")
            compare(names(gallery), ["Tất cả", "Zoo", "Biển", "Ảnh cũ"])
            // The attachment panel lists newest first whatever the gallery keeps.
            const panel = createTemporaryObject(panelComponent, root, { folder: folder })
            tryCompare(panel.library, "access", "granted")
            compare(names(panel), ["Tất cả", "Ảnh cũ", "Biển", "Zoo"])
            panel.library.sortOrder = "nameAscending"
            panel.destroy()
            const again = createTemporaryObject(libraryComponent, root)
            compare(again.sortOrder, "nameDescending")
            gallery.library.sortOrder = "dateAscending"
            compare(names(gallery), ["Tất cả", "Zoo", "Biển", "Ảnh cũ"])
            // Choosing an album and sending from it gives the chosen photos in order.
            const finished = []
            gallery.finished.connect(function(list) { for (const p of list) finished.push(p.name) })
            gallery.openAlbum(gallery.library.albums[0])
            tryCompare(gallery.stack, "busy", false)
            const grid = find(gallery, "galleryAlbumGrid")
            tryCompare(grid, "count", 3)
            waitForRendering(grid)
            mouseClick(grid.itemAtIndex(2))
            mouseClick(grid.itemAtIndex(0))
            mouseClick(find(gallery, "gallerySend"))
            compare(finished, ["c.png", "a.png"])
        }
    }
}
