import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 800
    height: 600

    AppPopover {
        id: popover
        popoverWidth: 200
        popoverHeight: 100
        preferAbove: true
        x: 300
        y: 250
        content: Rectangle {
            objectName: "panelContent"
            color: "lightblue"
        }
        Rectangle { id: anchorRect; width: 40; height: 30; color: "grey" }
    }

    Item { id: hidden; visible: false; AppPopover { id: unlaid; Rectangle { width: 0; height: 0 } } }

    property var picks: []
    AppDropdown {
        id: dropdown
        x: 20
        y: 20
        width: 240
        items: ["Tất cả", "Ảnh", "Tệp"]
        onSelected: (item) => root.picks.push(item)
    }

    TestCase {
        name: "Popover"
        when: windowShown

        function cleanup() {
            popover.close()
            dropdown.close()
            dropdown.value = null
            root.picks = []
        }

        // Window 800 × 600, panel 200 × 100, gap 6, 8 px from every edge.
        function test_placement_data() {
            return [
                { tag: "above when it fits", a: [300, 250, 40, 30], above: true, x: 220, y: 144 },
                { tag: "near the top: below", a: [300, 50, 40, 30], above: true, x: 220, y: 86 },
                { tag: "neither way, prefer above: above", a: [300, 90, 40, 420], above: true, x: 220, y: -16 },
                { tag: "below when it fits", a: [300, 250, 40, 30], above: false, x: 220, y: 286 },
                { tag: "near the bottom: above", a: [300, 520, 40, 30], above: false, x: 220, y: 414 },
                { tag: "neither way, no preference: below", a: [300, 90, 40, 420], above: false, x: 220, y: 516 },
                { tag: "exactly 8 above", a: [300, 114, 40, 30], above: true, x: 220, y: 8 },
                { tag: "right edge clamps", a: [770, 250, 20, 30], above: true, x: 592, y: 144 },
                { tag: "left edge clamps", a: [0, 250, 20, 30], above: true, x: 8, y: 144 },
            ]
        }
        function test_placement(data) {
            const r = popover.placement(Qt.rect(data.a[0], data.a[1], data.a[2], data.a[3]),
                                        200, 100, data.above, 800, 600)
            compare(r.x, data.x)
            compare(r.y, data.y)
            compare(r.width, 200)
            compare(r.height, 100)
        }
        function test_placementOnANarrowWindowKeepsLeftAt8() {
            const r = popover.placement(Qt.rect(50, 300, 20, 20), 400, 100, true, 300, 600)
            compare(r.x, 8)
        }

        function test_opensAtItsPlaceAndTapOutsideCloses() {
            popover.toggle()
            tryVerify(() => popover.open)
            compare(popover.panelRect, Qt.rect(220, 144, 200, 100))
            const panel = popover.panelItem
            const p = panel.contentItem.mapToItem(root, 0, 0)
            compare(p.x, 220)
            compare(p.y, 144)
            mouseClick(root, 700, 550)
            tryVerify(() => !popover.open)
        }
        function test_anchorTapTogglesInsteadOfReopening() {
            popover.toggle()
            tryVerify(() => popover.open)
            // A press on the anchor is not a press outside.
            mousePress(anchorRect)
            mouseRelease(anchorRect)
            wait(50)
            verify(popover.open)
            popover.toggle()
            tryVerify(() => !popover.open)
        }
        function test_notLaidOutOpensNothing() {
            unlaid.toggle()
            wait(20)
            verify(!unlaid.open)
        }

        function rowsOf(list) {
            const out = []
            const children = list.contentItem.children
            for (let i = 0; i < children.length; ++i)
                if (children[i].modelData !== undefined) out.push(children[i])
            return out.sort((a, b) => a.index - b.index)
        }
        function test_dropdownMarksCurrentAndReportsChoice() {
            dropdown.value = "Ảnh"
            compare(findChild(dropdown, "valueLabel").text, "Ảnh")
            mouseClick(dropdown)
            tryVerify(() => dropdown.open)
            compare(dropdown.panelRect.x, 20)
            compare(dropdown.panelRect.y, 20 + 40 + 4)
            compare(dropdown.panelRect.width, 240)
            compare(dropdown.panelRect.height, 3 * 36 + 2 * 2 + 8)
            const list = dropdown.listPopup.contentItem
            tryVerify(() => rowsOf(list).length === 3)
            const rows = rowsOf(list)
            compare(rows.filter(r => r.current).map(r => r.modelData), ["Ảnh"])
            compare(rows[0].height, 36)
            mouseClick(rows.find(r => r.modelData === "Tệp"))
            tryVerify(() => !dropdown.open)
            compare(root.picks, ["Tệp"])
            compare(dropdown.value, "Ảnh", "the owner changes the value, not the field")
        }
        function test_dropdownWithoutValue() {
            compare(findChild(dropdown, "valueLabel").text, "")
            dropdown.toggle()
            tryVerify(() => dropdown.open)
            const list = dropdown.listPopup.contentItem
            tryVerify(() => rowsOf(list).length === 3)
            const rows = rowsOf(list)
            compare(rows.filter(r => r.current).length, 0)
            mouseClick(root, 700, 500)
            tryVerify(() => !dropdown.open)
            compare(root.picks.length, 0)
        }
    }
}
