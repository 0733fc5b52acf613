import QtQuick
import QtQuick.Controls
import KorviChat

// "Chọn ngày": a first and a last day typed as dd/MM/yyyy, from 1 January 2020 to today.
Dialog {
    id: dialog
    signal chosen(date first, date last, string label)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 360
    modal: true
    title: "Chọn ngày"
    // The range shown when it opens (a date each, or null for empty fields).
    property var initialFirst: null
    property var initialLast: null
    onOpened: {
        firstField.text = initialFirst ? textOf(initialFirst) : ""
        lastField.text = initialLast ? textOf(initialLast) : ""
        firstField.forceActiveFocus()
    }

    function pad(n) { return n < 10 ? "0" + n : "" + n }
    function textOf(d) { return pad(d.getDate()) + "/" + pad(d.getMonth() + 1) + "/" + d.getFullYear() }
    // The day typed, or null when it is not a real day in the allowed span.
    function parse(text) {
        const m = /^\s*(\d{1,2})\/(\d{1,2})\/(\d{4})\s*$/.exec(text)
        if (!m) return null
        const d = new Date(Number(m[3]), Number(m[2]) - 1, Number(m[1]))
        if (d.getDate() !== Number(m[1]) || d.getMonth() !== Number(m[2]) - 1) return null
        if (d < new Date(2020, 0, 1) || d > new Date()) return null
        return d
    }
    readonly property var first: parse(firstField.text)
    readonly property var last: lastField.text.trim() === "" ? first : parse(lastField.text)
    readonly property bool valid: first !== null && last !== null && first <= last
    function accept_() {
        if (!valid) return
        const label = first.getTime() === last.getTime() ? textOf(first)
                                                         : textOf(first) + " - " + textOf(last)
        dialog.close()
        dialog.chosen(first, last, label)
    }

    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }
    contentItem: Column {
        spacing: 10
        Text { text: "Từ ngày (dd/MM/yyyy)"; color: Theme.textSecondary }
        TextField {
            id: firstField
            width: parent.width
            placeholderText: "01/01/2026"
            Accessible.name: "Từ ngày"
            onAccepted: lastField.forceActiveFocus()
        }
        Text { text: "Đến ngày (bỏ trống nếu chỉ một ngày)"; color: Theme.textSecondary }
        TextField {
            id: lastField
            width: parent.width
            placeholderText: "31/01/2026"
            Accessible.name: "Đến ngày"
            onAccepted: dialog.accept_()
        }
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 12
        AppButton {
            text: "Chọn"
            enabled: dialog.valid
            Accessible.name: "Chọn"
            onClicked: dialog.accept_()
        }
        AppButton {
            text: "Hủy"
            outlined: true
            Accessible.name: "Hủy"
            onClicked: dialog.close()
        }
    }
}
