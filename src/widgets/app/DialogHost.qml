import QtQuick
import KorviChat

// Holds the window's modal dialogs; AppDialogs reaches it from anywhere.
Item {
    id: host
    anchors.fill: parent
    // For tests and tools: the confirmation on screen, if any.
    property var current: null

    function confirm(confirmLabel, message, title, danger, done, cancelLabel) {
        const props = { confirmLabel: confirmLabel, message: message, title: title, danger: danger }
        if (cancelLabel) props.cancelLabel = cancelLabel
        const dialog = component("AppConfirmDialog.qml").createObject(host, props)
        dialog.answered.connect(function(result) {
            if (host && host.current === dialog) host.current = null
            done(result)
            if (host) dialog.destroy()
        })
        dialog.open()
        current = dialog
    }

    function updateOffer(version, done) {
        const dialog = openOwned(component("UpdateDialog.qml"), { version: version })
        dialog.answered.connect(function(accepted) { done(accepted) })
        return dialog
    }
    function updateProgress() {
        return openOwned(component("UpdateProgressDialog.qml"), {})
    }
    function pinSteps(steps, done) {
        const dialog = openOwned(component("PinStepsDialog.qml"), { steps: steps })
        let answered = false
        dialog.finished.connect(function(pins) { answered = true; done(pins) })
        dialog.closed.connect(function() { if (!answered) done(null) })
        return dialog
    }

    // The message details and reaction details dialogs; options may replace their loaders.
    function messageDetails(message, own, options) {
        const props = Object.assign({ message: message, own: own }, options || {})
        return openOwned(component("MessageDetailsDialog.qml"), props)
    }
    function reactionDetails(messageId, emoji, options) {
        const props = Object.assign({ messageId: messageId, initialEmoji: emoji }, options || {})
        return openOwned(component("ReactionDetailsDialog.qml"), props)
    }
    function emojiPicker(done) {
        const dialog = openOwned(component("EmojiPickerDialog.qml"), {})
        let answered = false
        dialog.chosen.connect(function(emoji) { answered = true; done(emoji) })
        dialog.closed.connect(function() { if (!answered) done("") })
        return dialog
    }
    // done(list of {id, name}) after a send that reached every target, done(null) when closed.
    property int pickerOpenings: 0
    function forwardPicker(currentConversationId, sendStep, preview, done) {
        pickerOpenings += 1
        const dialog = openOwned(component("ConversationPicker.qml"), {
            title: "Chuyển tiếp", preview: preview, currentConversationId: currentConversationId,
            sendStep: sendStep, pickerKey: "picker-" + pickerOpenings })
        let answered = false
        dialog.done.connect(function(sent) { answered = true; done(sent) })
        dialog.closed.connect(function() { if (!answered) done(null) })
        return dialog
    }
    function shareSheet(props) {
        return openOwned(component("ShareSheetDialog.qml"), props)
    }
    // A proxy's demand for credentials; the dialog answers the view model itself.
    function proxyLogin(vm) {
        return openOwned(component("ProxyLoginDialog.qml"), { vm: vm })
    }
    function openOwned(component, props) {
        const dialog = component.createObject(host, props)
        dialog.closed.connect(function() {
            if (host && host.current === dialog) host.current = null
            if (host) dialog.destroy()
        })
        dialog.open()
        current = dialog
        return dialog
    }

    Component.onCompleted: AppDialogs.host = host
    Component.onDestruction: if (AppDialogs.host === host) AppDialogs.host = null

    // Named by file: a dialog's types are read when it first opens, not at start.
    property var components: ({})
    function component(file) {
        if (!components[file]) components[file] = Qt.createComponent(Qt.resolvedUrl(file))
        return components[file]
    }
}
