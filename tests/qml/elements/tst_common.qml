import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 600
    height: 400

    HighlightText { id: highlight; width: 400 }
    UserAvatar { id: avatar; radius: 18 }
    FileTypeIcon { id: fileIcon; size: 40 }
    Item {
        id: spinnerHolder
        BusyIndicatorSmall { id: spinner }
    }
    GlyphWarmer { id: warmer }
    property int removed: 0
    UserChip { id: chip; y: 100; name: "Nguyễn Văn Một Cái Tên Rất Dài Cho Chip"; onRemoveRequested: root.removed++ }

    TestCase {
        name: "Common"
        when: windowShown

        function test_searchRangesFoldAccents_data() {
            return [
                { tag: "đ and tones", text: "Đặng Văn Lâm", query: "dang", ranges: [[0, 4]] },
                { tag: "every occurrence", text: "Anh anh ÁNH", query: "anh", ranges: [[0, 3], [4, 7], [8, 11]] },
                { tag: "query folded and trimmed", text: "Trần Thị Hà", query: "  THI ", ranges: [[5, 8]] },
                { tag: "combining accent kept in the range", text: "Ha\u0300 Nội", query: "ha", ranges: [[0, 3]] },
                { tag: "no match", text: "Xin chào", query: "tạm", ranges: [] },
                { tag: "empty query", text: "Xin chào", query: "", ranges: [] },
            ]
        }
        function test_searchRangesFoldAccents(data) {
            const ranges = UiText.searchRanges(data.text, data.query).map(r => [r.start, r.end])
            compare(ranges, data.ranges)
        }

        function test_highlightMarksOnlyMatches() {
            highlight.plainText = "Anh Đặng <b>đến</b>"
            highlight.query = "dang"
            verify(highlight.marked)
            compare(highlight.textFormat, Text.RichText)
            verify(highlight.text.indexOf(">Đặng</span>") > 0, highlight.text)
            verify(highlight.text.indexOf("&lt;b&gt;") > 0, "user text is escaped, never markup")
            highlight.query = "   "
            verify(!highlight.marked)
            compare(highlight.textFormat, Text.PlainText)
            compare(highlight.text, "Anh Đặng <b>đến</b>")
        }

        function test_initials_data() {
            return [
                { tag: "lower-case accented", name: "đức", initial: "Đ" },
                { tag: "plain", name: "lan", initial: "L" },
                { tag: "empty", name: "", initial: "?" },
                { tag: "emoji first", name: "\u{1F600}vui", initial: "\u{1F600}" },
            ]
        }
        function test_initials(data) {
            avatar.name = data.name
            avatar.imageUrl = ""
            compare(findChild(avatar, "initial").text, data.initial)
            verify(!avatar.showsPicture)
        }
        function test_avatarPictureAndOnlineDot() {
            avatar.online = true
            const dot = findChild(avatar, "onlineDot")
            verify(dot.visible)
            compare(dot.d, 18 * 0.55)
            avatar.online = false
            verify(!dot.visible)
            avatar.imageUrl = Fixtures.picture("avatar", 64, 64, "#ff8800")
            tryVerify(() => avatar.showsPicture)
            avatar.imageUrl = "file:///nowhere/missing.png"
            tryVerify(() => !avatar.showsPicture, 2000, "a failed picture falls back to the initial")
        }

        // A spinner turns only while it shows, however it is hidden: a hidden one that turns keeps
        // the window drawing frames.
        function test_spinnerTurnsOnlyWhileShown() {
            const turn = findChild(spinner, "spinnerTurn")
            verify(turn.running)
            spinner.visible = false
            verify(!turn.running)
            spinner.visible = true
            spinnerHolder.visible = false
            verify(!turn.running)
            spinnerHolder.visible = true
            verify(turn.running)
            spinner.running = false
            verify(!turn.running)
            spinner.running = true
        }

        // The letters are drawn for one frame, then go: nothing of them stays in the window.
        function test_glyphWarmerDrawsOnceThenGoes() {
            compare(findChild(warmer, "warmLetters"), null)
            warmer.warm()
            verify(findChild(warmer, "warmLetters") !== null)
            tryCompare(warmer, "done", true)
            tryVerify(function() { return findChild(warmer, "warmLetters") === null })
            warmer.warm()
            compare(findChild(warmer, "warmLetters"), null)
        }

        function test_fileTypes_data() {
            return [
                { tag: "upper-case xlsx octet stream", name: "REPORT.XLSX", type: "application/octet-stream", category: "spreadsheet", color: "#15803D" },
                { tag: "image content beats pdf extension", name: "scan.pdf", type: "image/png", category: "picture", color: "#16A34A" },
                { tag: "pdf", name: "hop-dong.pdf", type: "", category: "pdf", color: "#DC2626" },
                { tag: "video by extension", name: "clip.MKV", type: "", category: "video", color: "#DB2777" },
                { tag: "audio by type", name: "x", type: "audio/mpeg", category: "audio", color: "#9333EA" },
                { tag: "archive", name: "a.tar.gz", type: "", category: "archive", color: "#A16207" },
                { tag: "text", name: "notes.md", type: "", category: "text", color: "#475569" },
                { tag: "no extension", name: "README", type: "", category: "file", color: "#1B72E8" },
            ]
        }
        function test_fileTypes(data) {
            const t = UiText.fileTypeOf(data.name, data.type)
            compare(t.category, data.category)
            compare(t.color, data.color)
            fileIcon.fileName = data.name
            fileIcon.contentType = data.type
            compare(fileIcon.radius, 0.22 * 40)
            fuzzyCompare(fileIcon.color.a, 0.12, 0.01)
        }

        function test_chipCutsLongNamesAndRemoves() {
            const remove = findChild(chip, "removeButton")
            compare(chip.height, 32)
            verify(chip.width <= 5 + 22 + 6 + 140 + 6 + 24 + 10)
            mouseClick(remove)
            compare(root.removed, 1)
        }
    }
}
