import QtQuick
import KorviChat

// Saves the first attachment of each message in turn, asking where with the system's save
// dialog; a cancel stops (files already saved stay saved), a failure stops with its toast.
Item {
    id: saver
    visible: false
    // Whether the screen is still shown (toasts only then).
    property var isShown: function() { return true }
    readonly property bool busy: _queue.length > 0

    property var _queue: []
    property int _saved: 0
    property bool _single: true

    function save(messages) {
        if (_queue.length > 0) return
        _queue = messages.filter(function(m) { return m && m.attachments && m.attachments.length > 0 })
        _saved = 0
        _single = _queue.length === 1
        _next()
    }
    function _toast(text, error) {
        if (saver.isShown()) AppToast.show(text, { error: !!error })
    }
    function _next() {
        if (_queue.length === 0) { _finish(); return }
        saveDialog.show({ selectedFile: "file:///" + Attachments.suggestedName(_queue[0]) })
    }
    function _finish() {
        _queue = []
        if (_saved > 0) _toast(_saved === 1 ? "Đã lưu file" : "Đã lưu " + _saved + " file")
    }
    DialogLoader { id: saveDialog; source: "SaveFileDialog.qml" }
    Connections {
        target: saveDialog.item
        function onAccepted() {
            const m = saver._queue[0]
            Attachments.saveTo(m, saveDialog.item.selectedFile).then(function(ok) {
                if (!ok) {
                    const name = m.attachments.length > 0 ? m.attachments[0].fileName : ""
                    saver._toast(saver._single ? "Không lưu được file" : "Không lưu được " + name, true)
                    saver._finish()
                    return
                }
                saver._saved += 1
                saver._queue = saver._queue.slice(1)
                saver._next()
            })
        }
        function onRejected() { saver._finish() }
    }
}
