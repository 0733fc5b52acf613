import QtQuick
import KorviChat

// What can be done with library items: the item menu, forwarding, saving to the computer and to
// personal storage, copying links, opening a link or an item in its viewer.
Item {
    id: actions
    visible: false
    // Whether the screen is still shown (toasts only then).
    property var isShown: function() { return true }

    function toast(text, error) {
        if (text && actions.isShown()) AppToast.show(text, { error: !!error })
    }
    function isLink(item) { return item.url !== undefined && item.url !== null }

    // The item's menu entries; `selectMany` and `showMessage` come from the screen.
    function menu(item, selectMany, showMessage) {
        const entries = [{ icon: "forward", label: "Chuyển tiếp", action: function() { actions.forward([item]) } }]
        if (isLink(item)) {
            entries.push({ icon: "content_copy", label: "Sao chép link", action: function() { actions.copyLinks([item]) } })
        } else {
            entries.push({ icon: "download", label: "Lưu về máy", action: function() { actions.save([item]) } })
            entries.push({ icon: "rail_storage", label: "Lưu vào kho", action: function() { actions.saveToStorage(item) } })
        }
        entries.push({ icon: "share", label: "Chia sẻ", action: function() { actions.share([item]) } })
        entries.push({ icon: "check_circle_outline", label: "Chọn nhiều", action: function() { selectMany(item) } })
        entries.push({ icon: "chat_bubble_outline", label: "Xem tin nhắn gốc", action: function() { showMessage(item.message) } })
        return entries
    }

    // The forward picker: links preview as links, other items as their messages.
    function forward(items) {
        if (items.length === 0) return null
        const links = items.filter(isLink).map(function(i) { return String(i.url) })
        const preview = links.length > 0 ? MessageTools.previewOfLinks(links)
                                         : MessageTools.previewOfMessages(items.map(function(i) { return i.message }))
        return AppDialogs.showForwardPicker(items[0].message.conversationId,
                                            (target, note) => MessageTools.forwardLibraryItems(items, target, note),
                                            preview, { isOpen: actions.isShown })
    }

    function copyLinks(items) {
        const links = items.filter(isLink).map(function(i) { return String(i.url) })
        if (links.length === 0) return
        UiText.copyText(links.join("\n"))
        toast(links.length === 1 ? "Đã sao chép link" : "Đã sao chép " + links.length + " link")
    }

    // Links go to the share sheet as text, one a line; other items as their files.
    function share(items) {
        const links = items.filter(isLink).map(function(i) { return String(i.url) })
        if (links.length > 0) return AppDialogs.shareText(links.join("\n"), actions.isShown)
        return AppDialogs.shareAttachments(items.map(function(i) { return i.message }), actions.isShown)
    }

    function openLink(url) {
        const text = String(url || "")
        let ok = /^https?:\/\/[^\s<>"]+$/i.test(text)
        if (ok) {
            try { ok = Qt.openUrlExternally(text) } catch (e) { ok = false }
        }
        if (!ok) toast("Không mở được liên kết", true)
    }

    // A link opens outside; anything else in its viewer, browsing `messages`.
    function open(item, messages) {
        if (isLink(item)) { openLink(item.url); return }
        const route = Attachments.viewerRouteAmong(item.message, messages)
        const nav = NavigatorKey.navigator
        if (route.name && nav) nav.pushNamed(route.name, route.args)
    }

    // One item's file into personal storage, after asking for pictures and videos.
    function saveToStorage(item) {
        const m = item.message
        const attachmentId = m.attachments.length > 0 ? m.attachments[0].id : null
        const run = function() {
            if (!actions.isShown()) return
            MessageTools.saveToStorage([m], attachmentId).then(function(result) {
                if (result.ok) actions.toast("Đã lưu vào kho cá nhân")
                else actions.toast(result.error, true)
            })
        }
        if (!MessageTools.confirmsStorageSave(m, attachmentId)) { run(); return }
        AppDialogs.showAppConfirm("Lưu", "Lưu vào kho cá nhân?").then(function(yes) { if (yes) run() })
    }

    // Saves each item's file in turn, asking where with the system's save dialog.
    function save(items) {
        saver.save(items.filter(function(i) { return !isLink(i) }).map(function(i) { return i.message }))
    }
    AttachmentSaver { id: saver; isShown: actions.isShown }
}
