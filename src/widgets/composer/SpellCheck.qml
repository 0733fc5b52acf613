import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// Spell check for a text field: put it inside the TextArea (`target`). Misspelt words are
// underlined; the field's context menu (secondary click, the Menu key or Shift+F10) offers the
// suggestions for the word there, "Thêm vào từ điển", and cut, copy, paste and select all.
Item {
    id: spell
    property Item target: parent
    readonly property alias highlighter: highlighter
    readonly property alias menu: menu
    property var entries: []

    anchors.fill: parent

    SpellHighlighter {
        id: highlighter
        document: spell.target ? spell.target.textDocument : null
    }

    function replaceWord(start, length, replacement) {
        const t = spell.target
        t.remove(start, start + length)
        t.insert(start, replacement)
        t.cursorPosition = start + replacement.length
        t.forceActiveFocus()
    }
    function addWord(word) {
        highlighter.addToDictionary(word)
        spell.target.forceActiveFocus()
    }
    function buildEntries(position) {
        const t = spell.target
        const out = []
        const found = highlighter.wordAt(position)
        // While the dictionaries are still being read nothing is marked yet: no entry for them.
        if (highlighter.missing) {
            out.push({ label: highlighter.unavailableText, enabled: false })
        } else if (highlighter.available && found.misspelt) {
            const list = highlighter.suggestions(found.word)
            for (let i = 0; i < list.length; ++i) {
                const s = list[i]
                out.push({ label: s, bold: true, accessibleName: "Thay bằng " + s,
                           action: function() { spell.replaceWord(found.start, found.length, s) } })
            }
            if (list.length === 0) out.push({ label: "Không có gợi ý", enabled: false })
            out.push({ icon: "add", label: "Thêm vào từ điển",
                       accessibleName: "Thêm “" + found.word + "” vào từ điển",
                       action: function() { spell.addWord(found.word) } })
        }
        if (t.selectedText !== "") {
            out.push({ icon: "content_cut", label: "Cắt",
                       action: function() { t.cut(); t.forceActiveFocus() } })
            out.push({ icon: "content_copy", label: "Sao chép",
                       action: function() { t.copy(); t.forceActiveFocus() } })
        }
        out.push({ icon: "content_paste", label: "Dán", enabled: t.canPaste,
                   action: function() { t.paste(); t.forceActiveFocus() } })
        out.push({ icon: "select_all", label: "Chọn tất cả", enabled: t.length > 0,
                   action: function() { t.selectAll(); t.forceActiveFocus() } })
        return out
    }
    // At the pointer (x, y in the field), for the word under it.
    function openAt(x, y) {
        if (!target) return
        openMenu(target.positionAt(x, y), x, y, false)
    }
    // Below the cursor, for the word the cursor is in; the first entry is highlighted.
    function openAtCursor() {
        if (!target) return
        const r = target.positionToRectangle(target.cursorPosition)
        openMenu(target.cursorPosition, r.x, r.y + r.height, true)
    }
    function openMenu(position, x, y, fromKeys) {
        menu.close()
        entries = buildEntries(position)
        menu.popup(spell, x, y)
        if (fromKeys) {
            for (let i = 0; i < entries.length; ++i) {
                if (entries[i].enabled !== false) { menu.currentIndex = i; break }
            }
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => spell.openAt(point.position.x, point.position.y)
    }
    Shortcut {
        sequences: ["Menu", "Shift+F10"]
        enabled: !!spell.target && spell.target.activeFocus
        onActivated: spell.openAtCursor()
    }

    Menu {
        id: menu
        objectName: "spellMenu"
        padding: 4
        background: Rectangle {
            implicitWidth: 220
            radius: Theme.menuRadius
            color: Theme.surface
            border.color: Theme.outline
            Accessible.role: Accessible.PopupMenu
            Accessible.name: "Chính tả và chỉnh sửa"
        }
        Repeater {
            model: spell.entries
            delegate: AppMenuItem {}
        }
        onClosed: if (spell.target && !spell.target.activeFocus) spell.target.forceActiveFocus()
    }
}
