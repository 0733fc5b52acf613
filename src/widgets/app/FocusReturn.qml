import QtQuick

// Puts the keys back where they were when a pop-up opened: a closing pop-up leaves them on the
// window itself, where no key does anything. Whatever took them meanwhile keeps them.
QtObject {
    // Any item in the pop-up's window.
    property Item owner: null
    property Item _back: null

    function remember() { _back = owner ? owner.Window.activeFocusItem : null }
    function restore() {
        const back = _back
        _back = null
        if (!back || !owner) return
        const now = owner.Window.activeFocusItem
        // Left on the window or on a scope around the old place: nothing else took them.
        let lost = !now
        for (let p = back.parent; p && !lost; p = p.parent) lost = p === now
        if (lost) back.forceActiveFocus()
    }
}
