import QtQuick
import QtQuick.Controls.Basic
import QtTest
import KorviChat

Item {
    id: root
    width: 800
    height: 700

    PendingFilesTray {
        id: tray
        x: 10
        y: 10
        width: 600
    }

    ReplyPanel {
        id: replyPanel
        x: 10
        y: 140
        width: 500
    }

    EmojiPicker {
        id: picker
        x: 10
        y: 200
        width: 360
        height: 400
        property var picks: []
        onPicked: (emoji) => picks.push(emoji)
    }

    TextArea {
        id: field
        x: 420
        y: 650
        width: 300
    }
    EmojiPickerButton {
        id: emojiButton
        x: 420
        y: 610
        target: field
        property var changes: []
        changedAction: function(text) { changes.push(text) }
    }

    ComposerField {
        id: composerField
        x: 420
        y: 10
        width: 360
        Rectangle { objectName: "row"; width: parent.width; height: 40; color: "transparent" }
    }
    Component {
        id: replyHeader
        ComposerReply { message: { "senderName": "Minh", "content": "", "imageUrl": null } }
    }

    TestCase {
        name: "ComposerElements"
        when: windowShown

        function init() {
            EmojiCatalog.skinTone = 0
            picker.stopSearch()
            picker.category = "recent"
            picker.picks = []
        }

        function file(name, size, isImage, isVideo, url) {
            return { name: name, size: size, isImage: isImage, isVideo: isVideo, url: url || "" }
        }
        function cellTexts(grid) {
            const out = []
            for (let i = 0; i < grid.count; ++i) {
                grid.currentIndex = i
                out.push(grid.currentItem.emoji)
            }
            return out
        }

        function test_traySummaryCountsOnlyWhatIsThere_data() {
            return [
                { tag: "mixed", files: [file("a.png", 1, true), file("b.jpg", 1, true), file("c.mp4", 1, false, true),
                                        file("d.pdf", 1), file("e.doc", 1), file("f.zip", 1)],
                  summary: "2 ảnh, 1 video, 3 file" },
                { tag: "pictures only", files: [file("a.png", 1, true)], summary: "1 ảnh" },
                { tag: "videos and files", files: [file("c.mp4", 1, false, true), file("d.pdf", 1)],
                  summary: "1 video, 1 file" },
            ]
        }
        function test_traySummaryCountsOnlyWhatIsThere(data) {
            tray.files = data.files
            compare(findChild(tray, "traySummary").text, data.summary)
        }

        function test_trayShowsSmallPicturesAndFilesForTheRest() {
            const url = Fixtures.fileUrl(Fixtures.picture("small", 300, 200, "#3366CC"))
            tray.files = [file("small.png", 40000, true, false, url),
                          file("huge.png", 30000000, true, false, url),
                          file("broken.png", 10, true, false, Fixtures.fileUrl("/nonexistent/broken.png")),
                          file("report.pdf", 2048)]
            const tile = (i) => findChild(tray, "trayTile" + i)
            tryVerify(() => tile(0) && findChild(tile(0), "tilePicture").status === Image.Ready)
            const picture = findChild(tile(0), "tilePicture")
            verify(picture.visible)
            // Decoded at the tile's size, not the file's.
            verify(picture.sourceSize.width <= 72 * Screen.devicePixelRatio)
            verify(!findChild(tile(0), "tileFile").visible)
            // Over 25 MiB: a file tile, the picture not even read.
            compare(findChild(tile(1), "tilePicture").source.toString(), "")
            verify(findChild(tile(1), "tileFile").visible)
            // Not decodable: a file tile.
            tryVerify(() => findChild(tile(2), "tileFile").visible)
            verify(findChild(tile(3), "tileFile").visible)
            compare(tile(3).ToolTip.text, "report.pdf - " + UiText.fileSize(2048))
            compare(findChild(tile(3), "tileRemove").tooltip, "Bỏ file")
        }

        function test_replyQuotesTextPictureOrFile_data() {
            return [
                { tag: "text", message: { senderName: "Minh", content: "Chào", imageUrl: "http://127.0.0.1:1/a.jpg" },
                  text: "Chào", thumbnail: true },
                { tag: "picture without text", message: { senderName: "Minh", content: "", imageUrl: "http://127.0.0.1:1/a.jpg" },
                  text: "Hình ảnh", thumbnail: true },
                { tag: "file without text", message: { senderName: "Minh", content: "", imageUrl: null },
                  text: "File đính kèm", thumbnail: false },
            ]
        }
        function test_replyQuotesTextPictureOrFile(data) {
            replyPanel.message = data.message
            compare(findChild(replyPanel, "replyTitle").text, "Minh")
            compare(findChild(replyPanel, "replyText").text, data.text)
            compare(findChild(replyPanel, "replyThumbnail").visible, data.thumbnail)
            if (data.thumbnail) compare(findChild(replyPanel, "replyThumbnail").width, 36)
        }

        function test_fieldHeaderGrowsAndShrinks() {
            const header = findChild(composerField, "composerFieldHeader")
            compare(header.height, 0)
            const before = composerField.implicitHeight
            composerField.header = replyHeader
            verify(composerField.headerItem)
            compare(findChild(composerField.headerItem, "replyText").text, "File đính kèm")
            compare(findChild(composerField.headerItem, "replyCancel").tooltip, "Huỷ")
            // It grows over a short animation, not at once.
            verify(header.height < composerField.headerItem.implicitHeight)
            tryCompare(header, "height", composerField.headerItem.implicitHeight + 4, 15000)
            verify(composerField.implicitHeight > before)
            composerField.header = null
            tryCompare(header, "height", 0, 15000)
        }

        function test_pickerOpensOnRecentsAndRemembersPicks() {
            const grid = picker.grid
            compare(grid.count, 0)
            verify(findChild(picker, "emojiEmptyRecent").visible)
            compare(findChild(picker, "emojiEmptyRecent").text, "Chưa có emoji dùng gần đây")

            mouseClick(findChild(picker, "emojiCategory_smileys"))
            tryVerify(() => grid.count > 100)
            waitForRendering(grid)
            mouseClick(grid, grid.cellWidth / 2, grid.cellHeight / 2)
            compare(picker.picks, ["\u{1F600}"])
            mouseClick(grid, grid.cellWidth * 1.5, grid.cellHeight / 2)
            compare(picker.picks, ["\u{1F600}", "\u{1F603}"])

            mouseClick(findChild(picker, "emojiCategory_recent"))
            compare(cellTexts(grid), ["\u{1F603}", "\u{1F600}"])
            verify(!findChild(picker, "emojiEmptyRecent").visible)
        }

        function test_searchFindsByEnglishNameInTheChosenTone() {
            mouseClick(findChild(picker, "emojiTone5"))
            compare(EmojiCatalog.skinTone, 5)
            mouseClick(findChild(picker, "emojiSearchButton"))
            verify(picker.searching)
            const search = picker.searchField
            compare(search.placeholderText, "Tìm emoji")
            tryVerify(() => search.activeFocus)
            for (const ch of "thumbs") keyClick(ch)
            compare(cellTexts(picker.grid), ["\u{1F44D}\u{1F3FF}", "\u{1F44E}\u{1F3FF}"])
            keyClick(Qt.Key_Escape)
            verify(!picker.searching)
            compare(search.text, "")
        }

        function test_emojiButtonInsertsAtTheCursorAndOpensAbove() {
            field.text = "ab"
            field.cursorPosition = 1
            const anchor = findChild(emojiButton, "emojiButton")
            compare(anchor.tooltip, "Biểu tượng cảm xúc")
            mouseClick(anchor)
            verify(emojiButton.open)
            compare(anchor.iconColor, Theme.primary)
            // 360 × 400 above the anchor.
            compare(emojiButton.panelRect.width, 360)
            compare(emojiButton.panelRect.height, 400)
            verify(emojiButton.panelRect.y + 400 <= anchor.mapToItem(null, 0, 0).y)
            emojiButton.insert("\u{1F600}")
            compare(field.text, "a\u{1F600}b")
            compare(field.cursorPosition, 3)
            compare(emojiButton.changes, ["a\u{1F600}b"])
            // A selection is replaced.
            field.select(0, 1)
            emojiButton.insert("\u2764")
            compare(field.text, "\u2764\u{1F600}b")
            emojiButton.close()
            tryVerify(() => field.activeFocus)
        }
    }
}
