import QtQuick
import KorviChat

// The message menu and the selection actions of one open conversation, and what they do:
// reply, copy, forward (through the forward picker), save to personal storage, pin, select,
// details, edit and delete.
QtObject {
    id: actions
    property var chat
    property var selection
    property var chatSettings: AppContext.chatSettings
    // Host callbacks: reply(message), edit(message), details(message), isOpen() -> bool.
    property var reply: function(m) {}
    property var edit: function(m) {}
    property var details: function(m) {}
    property var isOpen: function() { return true }

    readonly property bool locked: !!chat && chat.isLocked

    function isOwn(m) { return m.senderId === AppContext.session.userId }
    function copyTextOf(m) {
        if (m.type === ModelEnums.MessageType.Text && m.content !== "") return m.content
        return m.caption ? m.caption : ""
    }

    // Entries { icon, label, action, color } for one message; none for deleted or system ones.
    function menu(m) {
        if (!m || m.isDeleted || m.type === ModelEnums.MessageType.System || m.sendStatus != null)
            return []
        const own = isOwn(m)
        const entries = []
        if (!locked) entries.push({ icon: "reply", label: "Trả lời", action: () => actions.reply(m) })
        const copy = copyTextOf(m)
        if (copy !== "") entries.push({ icon: "content_copy", label: "Sao chép", action: () => UiText.copyText(copy) })
        if (m.type !== ModelEnums.MessageType.Poll)
            entries.push({ icon: "forward", label: "Chuyển tiếp", action: () => actions.forwardOne(m) })
        if (MessageTools.canSaveToStorage(m))
            entries.push({ icon: "rail_storage", label: "Lưu vào kho", action: () => actions.saveToStorage(m) })
        if (!locked) {
            const pinned = chat.isPinned(m)
            entries.push({ icon: pinned ? "push_pin" : "pin", label: pinned ? "Bỏ ghim" : "Ghim",
                           action: () => actions.togglePin(m) })
        }
        entries.push({ icon: "check_circle_outline", label: "Chọn nhiều", action: () => actions.selection.start(m.id) })
        entries.push({ icon: "info_outline", label: "Chi tiết", action: () => actions.details(m) })
        if (own && !locked && m.type === ModelEnums.MessageType.Text && m.content !== "")
            entries.push({ icon: "edit_message", label: "Sửa", action: () => actions.edit(m) })
        if (own && !locked && chatSettings && chatSettings.canDelete(m))
            entries.push({ icon: "delete_outline", label: "Xoá", color: Theme.danger, action: () => actions.deleteOne(m) })
        return entries
    }

    // Pins or unpins; unpinning asks first.
    function togglePin(m) {
        const pinned = chat.isPinned(m)
        const run = function() {
            if (!actions.isOpen() || !actions.chat) return
            actions.chat.togglePin(m).then(function(ok) {
                if (!ok) AppToast.show(pinned ? "Không bỏ ghim được, vui lòng thử lại"
                                              : "Không ghim được, vui lòng thử lại", { error: true })
            })
        }
        if (!pinned) { run(); return }
        AppDialogs.showAppConfirm("Bỏ ghim", "Bỏ ghim tin nhắn này?").then(function(yes) { if (yes) run() })
    }

    function deleteOne(m) {
        AppDialogs.showAppConfirm("Xoá", "Xoá tin nhắn này?", { danger: true }).then(function(yes) {
            if (!yes || !actions.isOpen() || !actions.chat) return
            actions.chat.deleteMessage(m).then(function(ok) {
                if (ok) return
                const limit = actions.chatSettings ? actions.chatSettings.deleteTimeLimitMinutes : 0
                if (actions.chatSettings && !actions.chatSettings.canDelete(m))
                    AppToast.show("Không thể xoá tin nhắn sau " + limit + " phút", { error: true })
                else
                    AppToast.show("Không xoá được tin nhắn, vui lòng thử lại", { error: true })
            })
        })
    }

    // The selection's pills for the selected, loaded, selectable messages in list order.
    function selectionActions(messages) {
        const list = messages || []
        let reason = ""
        if (locked) reason = "Nhóm đã khoá"
        else if (list.some(m => !isOwn(m))) reason = "Chỉ xoá được tin nhắn của bạn"
        else if (chatSettings && list.some(m => !chatSettings.canDelete(m)))
            reason = "Chỉ xoá được tin nhắn gửi trong " + chatSettings.deleteTimeLimitMinutes + " phút"
        const hasPoll = list.some(m => m.type === ModelEnums.MessageType.Poll)
        return [
            { icon: "content_copy", label: "Sao chép", enabled: true,
              action: () => { actions.selection.clear(); actions.copyMessages(list, true) } },
            { icon: "forward", label: "Chuyển tiếp", enabled: !hasPoll,
              reason: hasPoll ? "Không chuyển tiếp được bình chọn" : "",
              action: () => actions.forwardMany(list) },
            { icon: "rail_storage", label: "Lưu vào kho",
              enabled: list.length > 0 && list.every(m => MessageTools.canSaveToStorage(m)),
              action: () => actions.saveMany(list) },
            { icon: "delete_outline", label: "Xoá", danger: true, enabled: reason === "", reason: reason,
              action: () => actions.deleteMany(list) }
        ]
    }

    // ---------------------------------------------------------------- forwarding
    function conversationId() { return chat ? chat.conversationId : "" }

    // Files go with the note as caption; anything else is re-sent and the note follows.
    function forwardOne(m) {
        AppDialogs.showForwardPicker(conversationId(),
                                     (target, note) => MessageTools.forwardMessage(m, target, note),
                                     MessageTools.previewOfMessages([m]), { isOpen: actions.isOpen })
    }
    // Every message in order without the note, stopping at the first failure; the note last.
    function forwardMany(list) {
        AppDialogs.showForwardPicker(conversationId(),
                                     (target, note) => MessageTools.forwardMessages(list, target, note),
                                     MessageTools.previewOfSelection(list), { isOpen: actions.isOpen })
            .then(function(sent) {
                if (sent && actions.isOpen() && actions.selection) actions.selection.clear()
            })
    }

    // ---------------------------------------------------------------- personal storage
    function confirmStorageSave() {
        return AppDialogs.showAppConfirm("Lưu", "Lưu vào kho cá nhân?")
    }
    // One message, or one attachment of it (attachmentId), after asking for pictures and videos.
    function saveToStorage(m, attachmentId) {
        const run = function() {
            if (!actions.isOpen()) return
            MessageTools.saveToStorage([m], attachmentId === undefined ? null : attachmentId).then(function(result) {
                if (!actions.isOpen()) return
                if (result.ok) AppToast.show("Đã lưu vào kho cá nhân")
                else AppToast.show(result.error, { error: true })
            })
        }
        if (!MessageTools.confirmsStorageSave(m, attachmentId === undefined ? null : attachmentId)) { run(); return }
        confirmStorageSave().then(function(yes) { if (yes) run() })
    }
    // Asks once when any of them needs it, then saves them in order up to the first failure.
    function saveMany(list) {
        const run = function() {
            if (!actions.isOpen()) return
            if (actions.selection) actions.selection.clear()
            MessageTools.saveToStorage(list, null).then(function(result) {
                if (!actions.isOpen()) return
                if (result.ok) AppToast.show(result.savedManyText)
                else AppToast.show(result.error, { error: true })
            })
        }
        if (!list.some(m => MessageTools.confirmsStorageSave(m, null))) { run(); return }
        confirmStorageSave().then(function(yes) { if (yes) run() })
    }

    function deleteMany(list) {
        const text = list.length === 1 ? "Xoá tin nhắn này?" : "Xoá " + list.length + " tin nhắn?"
        AppDialogs.showAppConfirm("Xoá", text, { danger: true }).then(function(yes) {
            if (!yes || !actions.isOpen() || !actions.chat) return
            actions.selection.clear()
            actions.chat.deleteMessages(list.map(m => m.id)).then(function(ok) {
                if (!ok) AppToast.show("Không xoá được tin nhắn, vui lòng thử lại", { error: true })
            })
        })
    }

    function pad(n) { return n < 10 ? "0" + n : "" + n }
    function stamp(at) {
        const d = new Date(at)
        return pad(d.getHours()) + ":" + pad(d.getMinutes()) + " " + pad(d.getDate()) + "/"
               + pad(d.getMonth() + 1) + "/" + d.getFullYear()
    }
    function bodyOf(m) { return m.caption ? m.caption : m.content }

    // One message: its text; several: a "name, [HH:mm dd/MM/yyyy]" heading over each text.
    function copyMessages(list, withSender) {
        if (list.length === 0) return
        let text
        if (list.length === 1) {
            text = bodyOf(list[0])
        } else {
            text = list.map(m => (withSender ? m.senderName + ", " : "") + "[" + stamp(m.sentAt) + "]\n"
                                 + bodyOf(m)).join("\n\n")
        }
        UiText.copyText(text)
        if (actions.isOpen())
            AppToast.show(list.length === 1 ? "Đã sao chép" : "Đã sao chép " + list.length + " tin nhắn")
    }
}
