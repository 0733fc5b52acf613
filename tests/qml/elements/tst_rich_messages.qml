import QtQuick
import QtTest
import KorviChat

// Polls, voice notes and the map pin: the rules their parts hold by themselves.
Item {
    id: root
    width: 1000
    height: 800

    Component { id: createDialog; PollCreateDialog {} }
    Component { id: votersDialog; PollVotersDialog {} }
    Component { id: pollView; PollView { width: 260; currentUserId: "me" } }
    Component { id: voiceNote; VoiceNoteBody {} }
    Component { id: pin; MapPin {} }
    Component { id: tiles; MapTileView { width: 300; height: 200; tileUrl: "" } }

    function poll(extra) {
        const options = [{ id: "a", text: "Phở", voterIds: ["me", "u2"] },
                         { id: "b", text: "Bún", voterIds: ["u3"] },
                         { id: "c", text: "Cơm", voterIds: [] }]
        return Object.assign({ question: "Ăn gì?", allowMultiple: false, isClosed: false,
                               options: options, voterCount: 3 }, extra)
    }

    TestCase {
        name: "RichMessages"
        when: windowShown

        function test_pollFormChecks_data() {
            return [
                { tag: "blank question first", q: "  ", options: ["A", "A"], error: "Vui lòng nhập câu hỏi" },
                { tag: "identical options", q: "Hỏi", options: ["A", " A "], error: "Cần ít nhất 2 lựa chọn khác nhau" },
                { tag: "one filled", q: "Hỏi", options: ["A", "  "], error: "Cần ít nhất 2 lựa chọn khác nhau" },
                { tag: "trimmed, blanks and repeats dropped, order kept", q: " Hỏi ", options: ["B", "", "A", "B "],
                  question: "Hỏi", result: ["B", "A"] },
            ]
        }
        function test_pollFormChecks(data) {
            const d = createTemporaryObject(createDialog, root)
            const r = d.check(data.q, data.options)
            compare(r.error, data.error)
            if (data.result) {
                compare(r.question, data.question)
                compare(r.options, data.result)
            }
        }

        function test_pollFormKeepsTwoToTenOptions() {
            const d = createTemporaryObject(createDialog, root)
            d.open()
            tryVerify(() => d.opened)
            const add = findChild(d.contentItem, "pollAddOption")
            verify(!findChild(d.contentItem, "pollRemoveOption0").visible)
            for (let i = 0; i < 12; ++i) d.addOption()
            compare(d.optionTexts.length, 10)
            verify(!add.visible)
            tryVerify(() => findChild(d.contentItem, "pollRemoveOption9") && findChild(d.contentItem, "pollRemoveOption9").visible)
            for (let i = 0; i < 12; ++i) d.removeOption(0)
            compare(d.optionTexts.length, 2)
            verify(add.visible)
            d.close()
        }

        function test_tapGivesTheNewChoice_data() {
            return [
                { tag: "single: tapping the chosen one withdraws", multiple: false, tap: "a", choice: [] },
                { tag: "single: another replaces", multiple: false, tap: "b", choice: ["b"] },
                { tag: "multiple: adds", multiple: true, tap: "c", choice: ["a", "c"] },
                { tag: "multiple: removes", multiple: true, tap: "a", choice: [] },
            ]
        }
        function test_tapGivesTheNewChoice(data) {
            const v = createTemporaryObject(pollView, root, { poll: poll({ allowMultiple: data.multiple }) })
            compare(v.choiceAfterTap(data.tap), data.choice)
        }

        function test_pollActionsFollowStateAndAuthor_data() {
            return [
                { tag: "author, open", own: true, locked: false, closed: false, votable: true, close: true,
                  status: "Chọn một mục - 3 người đã bình chọn" },
                { tag: "locked conversation, even the author", own: true, locked: true, closed: false, votable: false, close: false },
                { tag: "closed", own: true, locked: false, closed: true, votable: false, close: false,
                  status: "Đã kết thúc - 3 người đã bình chọn" },
                { tag: "someone else's", own: false, locked: false, closed: false, votable: true, close: false },
            ]
        }
        function test_pollActionsFollowStateAndAuthor(data) {
            const v = createTemporaryObject(pollView, root, { poll: poll({ isClosed: data.closed }), own: data.own,
                                                              conversationLocked: data.locked })
            compare(v.votable, data.votable)
            compare(findChild(v, "closePollButton").visible, data.close)
            if (data.status) compare(findChild(v, "pollStatus").text, data.status)
            let voted = 0
            v.voteRequested.connect(() => voted++)
            const row = findChild(v, "pollOption")
            mouseClick(row)
            compare(voted, data.votable ? 1 : 0)
            compare(row.activeFocusOnTab, data.votable)
        }

        // A vote by keys: the poll event that follows keeps the row, its focus and its place,
        // and one click reaches one option only.
        function test_aPollEventKeepsTheOptionRows() {
            const v = createTemporaryObject(pollView, root, { poll: poll() })
            const rowOf = (text) => Array.from(v.children[0].children).find(
                (c) => c.objectName === "pollOption" && c.option.text === text)
            const bun = rowOf("Bún")
            compare(bun.Accessible.name, "Bún, 1 người chọn")
            bun.forceActiveFocus()
            const choices = []
            v.voteRequested.connect((ids) => choices.push(ids))
            keyClick(Qt.Key_Space)
            compare(choices, [["b"]])
            const voted = poll({ options: [{ id: "a", text: "Phở", voterIds: ["u2"] },
                                           { id: "b", text: "Bún", voterIds: ["u3", "me"] },
                                           { id: "c", text: "Cơm", voterIds: [] }] })
            const y = bun.y
            v.poll = voted
            compare(rowOf("Bún"), bun)
            verify(bun.activeFocus)
            compare(bun.y, y)
            compare(bun.Accessible.name, "Bún, 2 người chọn")
            compare(bun.Accessible.checked, true)
            mouseClick(bun)
            compare(choices, [["b"], []])
        }

        function test_votersByOptionWithLeavers() {
            const d = createTemporaryObject(votersDialog, root)
            const sections = d.sections(poll(), [{ userId: "me", displayName: "Lan", avatarUrl: "" },
                                                 { userId: "u2", displayName: "Minh", avatarUrl: "a.png" }])
            compare(sections.map(s => s.heading), ["PHỞ - 2", "BÚN - 1", "CƠM - 0"])
            compare(sections[0].voters.map(v => v.name), ["Lan", "Minh"])
            compare(sections[1].voters[0].name, "Người đã rời nhóm")
            compare(sections[1].voters[0].avatarUrl, "")
        }

        function test_waveBars_data() {
            return [
                { tag: "nine digits are ignored", waveform: "123456789", count: 40, seeded: true },
                { tag: "digits, zero still drawn", waveform: "0912345678", count: 10, first: 1 / 9, second: 1 },
                { tag: "non-digit counts as zero", waveform: "x999999999", count: 10, first: 1 / 9, second: 1 },
            ]
        }
        function test_waveBars(data) {
            const v = createTemporaryObject(voiceNote, root)
            const bars = v.waveLevels(data.waveform, "att-1")
            compare(bars.length, data.count)
            if (data.seeded) {
                compare(bars, v.waveLevels("", "att-1"), "the same attachment, the same bars")
                verify(JSON.stringify(bars) !== JSON.stringify(v.waveLevels("", "att-2")))
                verify(bars.every(b => b >= 0.25 && b <= 1))
            } else {
                fuzzyCompare(bars[0], data.first, 1e-9)
                fuzzyCompare(bars[1], data.second, 1e-9)
            }
        }

        function test_seekingClampsAndNeedsADuration() {
            const v = createTemporaryObject(voiceNote, root, { attachment: { id: "v1", url: "", durationMs: 4000, waveform: "" } })
            v.seekTo(0.5)
            compare(v.shownMs, 2000)
            v.seekTo(1.7)
            compare(v.shownMs, 4000)
            v.seekTo(-1)
            compare(v.shownMs, 0)
            compare(findChild(v, "voiceTime").text, "00:04", "the duration while neither playing nor paused")
            const silent = createTemporaryObject(voiceNote, root, { attachment: { id: "v2", url: "", durationMs: 0, waveform: "" } })
            silent.seekTo(0.5)
            compare(silent.shownMs, 0)
        }

        function test_pinCurvesStartAndEndAtRest() {
            const p = createTemporaryObject(pin, root)
            compare(p.takeOffLift(0), 0)
            compare(p.takeOffLift(1), 1)
            fuzzyCompare(p.takeOffStretch(0.25), 0.8, 1e-9)
            fuzzyCompare(p.takeOffStretch(0.6), 1.2, 1e-9)
            fuzzyCompare(p.takeOffStretch(1), 1, 1e-9)
            fuzzyCompare(p.landingLift(0, 0.7), 0.7, 1e-9)
            compare(p.landingLift(0.3, 0.7), 0)
            fuzzyCompare(p.landingStretch(0.3), 1.12, 1e-9)
            fuzzyCompare(p.landingStretch(0.45), 0.72, 1e-9)
            fuzzyCompare(p.landingStretch(1), 1, 1e-9)
        }

        function test_mapConversionsRoundTrip() {
            const m = createTemporaryObject(tiles, root, { latitude: 10.7769, longitude: 106.7009, zoom: 15.4 })
            const centre = m.pointAt(m.width / 2, m.height / 2)
            fuzzyCompare(centre.latitude, 10.7769, 1e-9)
            fuzzyCompare(centre.longitude, 106.7009, 1e-9)
            const under = m.pointAt(40, 30)
            m.zoomAround(17, 40, 30)
            const after = m.pointAt(40, 30)
            fuzzyCompare(after.latitude, under.latitude, 1e-9)
            fuzzyCompare(after.longitude, under.longitude, 1e-9)
            m.zoomAround(30, 0, 0)
            compare(m.zoom, 19)
            // Dragging right by one whole tile moves the centre west by one tile.
            const before = m.longitude
            m.zoom = 16
            m.panBy(256, 0)
            fuzzyCompare(before - m.longitude, 360 / Math.pow(2, 16), 1e-9)
            compare(m.tileSource(2, 5, 1), "")
        }

        // Distances come from the positioning library, read on this first use.
        function test_distanceBetweenPlaces() {
            fuzzyCompare(Places.distance(21.0285, 105.8542, 10.7769, 106.7009), 1143506, 100)
            compare(Places.distance(10.7769, 106.7009, 10.7769, 106.7009), 0)
        }
    }
}
