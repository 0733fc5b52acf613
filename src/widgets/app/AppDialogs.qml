pragma Singleton
import QtQuick
import KorviChat

// Modal questions asked from any screen. The window's DialogHost registers itself.
QtObject {
    property var host: null

    // An answer that settles once; then(callback) runs the callback with the result, at once
    // when it has already settled.
    function _answer() {
        return {
            settled: false,
            value: false,
            callbacks: [],
            then: function(callback) {
                if (this.settled) callback(this.value)
                else this.callbacks.push(callback)
                return this
            },
            settle: function(value) {
                if (this.settled) return
                this.settled = true
                this.value = value
                const pending = this.callbacks
                this.callbacks = []
                for (let i = 0; i < pending.length; ++i) pending[i](value)
            }
        }
    }

    // Asks a yes/no question; the answer settles true only when the confirm button was pressed.
    // options: { title: string, danger: bool, cancelLabel: string }
    function showAppConfirm(confirmLabel, message, options) {
        const answer = _answer()
        if (!host) {
            console.warn("Confirmation without a host:", message)
            answer.settle(false)
            return answer
        }
        const opts = options || {}
        host.confirm(String(confirmLabel), String(message), opts.title ? String(opts.title) : "",
                     !!opts.danger, function(result) { answer.settle(result === true) },
                     opts.cancelLabel ? String(opts.cancelLabel) : "")
        return answer
    }

    // Offers the version; on "Cập nhật và mở lại" downloads and installs it with the progress
    // dialog (the client then ends). Settles when the offer is closed with whether it was taken.
    // isAlive: whether the asking screen still exists.
    function showUpdateDialog(version, isAlive) {
        const answer = _answer()
        if (!host) {
            answer.settle(false)
            return answer
        }
        const alive = isAlive || function() { return true }
        host.updateOffer(version, function(accepted) {
            answer.settle(accepted)
            if (!accepted || !alive() || !AppContext.update) return
            const progress = host.updateProgress()
            AppContext.update.install(version).then(function(installing) {
                if (installing === true) return
                if (progress) progress.close()
                if (!alive()) return
                const text = AppContext.update.errorMessage
                AppToast.show(text !== "" ? text : "Không thể tải bản cập nhật", { error: true })
            })
        })
        return answer
    }

    // The PIN steps dialog: settles with the entered PINs in step order, or null when closed.
    // steps: [{ title, check: function(pin, earlierPins, answer) }]
    function showPinSteps(steps) {
        const answer = _answer()
        if (!host) {
            answer.settle(null)
            return answer
        }
        host.pinSteps(steps, function(pins) { answer.settle(pins) })
        return answer
    }

    // The forward picker: sendStep(conversationId, note) answers (through then) whether sending
    // there succeeded. Settles true after a send in which every target succeeded (with the
    // success toast while options.isOpen() holds), false when the dialog was closed.
    function showForwardPicker(currentConversationId, sendStep, preview, options) {
        const answer = _answer()
        if (!host) { answer.settle(false); return answer }
        const isOpen = options && options.isOpen ? options.isOpen : function() { return true }
        host.forwardPicker(currentConversationId || "", sendStep, preview, function(sent) {
            if (!sent) { answer.settle(false); return }
            if (isOpen())
                AppToast.show(sent.length === 1 ? "Đã chuyển tiếp tới " + sent[0].name
                                                : "Đã chuyển tiếp tới " + sent.length + " hội thoại")
            answer.settle(true)
        })
        return answer
    }

    // "Chi tiết tin nhắn" for a message; own decides the readers section.
    function showMessageDetails(message, own, options) {
        if (!host) return null
        return host.messageDetails(message, own === undefined
                                   ? message.senderId === AppContext.session.userId : own, options)
    }
    // "Cảm xúc" for a message, opened on one emoji.
    function showReactionDetails(messageId, emoji, options) {
        if (!host) return null
        return host.reactionDetails(messageId, emoji || "", options)
    }
    // The full emoji dialog for reactions; the answer settles with the emoji, or "" when dismissed.
    function pickReactionEmoji() {
        const answer = _answer()
        if (!host) answer.settle("")
        else host.emojiPicker(function(emoji) { answer.settle(emoji) })
        return answer
    }

    // The share sheet for the first attachment of each message, downloaded first; a failed
    // download gives "Không chia sẻ được file". Settles true once the sheet is shown, false on a
    // failure. isShown: whether the asking screen is still there (nothing shows otherwise).
    function shareAttachments(messages, isShown) {
        const answer = _answer()
        const shown = isShown || function() { return true }
        if (!host || !messages || messages.length === 0) { answer.settle(false); return answer }
        Attachments.sharedFiles(messages).then(function(files) {
            if (!shown()) { answer.settle(false); return }
            if (!files || files.length === undefined || !host) {
                AppToast.show("Không chia sẻ được file", { error: true })
                answer.settle(false)
                return
            }
            host.shareSheet({ files: files, failureText: "Không chia sẻ được file" })
            answer.settle(true)
        })
        return answer
    }
    // The share sheet for a text (links, one a line).
    function shareText(text, isShown) {
        const shown = isShown || function() { return true }
        if (!host || !text) {
            if (shown()) AppToast.show("Không chia sẻ được link", { error: true })
            return null
        }
        return host.shareSheet({ text: String(text), failureText: "Không chia sẻ được link" })
    }
}
