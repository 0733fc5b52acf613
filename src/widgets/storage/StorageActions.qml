import QtQuick
import KorviChat

// Every action on storage items, with its confirmation and its success and failure texts.
QtObject {
    id: actions
    property var vm: null
    property var selection: null
    // Whether the screen is still shown (toasts only then).
    property var isShown: function() { return true }
    // Opens the chat the item was saved from.
    property var showSource: null
    // Asks to send items into a conversation (the forward picker's owner answers it).
    property var forward: null
    // Opens the edit dialog for an item, and the add-tags dialog for several.
    property var edit: null
    property var askTags: null
    // Saves files (pseudo-messages, one per file) to the computer.
    property var saveFiles: null
    // Opens an item's file in its viewer.
    property var openAttachment: null
    property int selectionLimit: 20

    function toast(text, error) {
        if (text && actions.isShown()) AppToast.show(text, { error: !!error })
    }
    // Runs an operation answering {ok, error}: the success text as a toast, or the failure.
    function run(task, successText, failureText) {
        task.then(function(result) {
            if (result.ok) toast(typeof successText === "function" ? successText(result.value) : successText, false)
            else toast(result.error || failureText, true)
        })
    }
    function hasFiles(item) { return !!item.files && item.files.length > 0 }
    function saveToComputer(ids) {
        if (saveFiles && vm) saveFiles(vm.fileMessagesOf(ids))
    }
    function share(ids) {
        if (vm) AppDialogs.shareAttachments(vm.fileMessagesOf(ids), actions.isShown)
    }
    function hasNote(item) { return item.content !== null && item.content !== undefined && item.content !== "" }

    function restore(ids) {
        run(vm.restoreItems(ids), ids.length === 1 ? "Đã khôi phục" : "Đã khôi phục " + ids.length + " mục",
            "Không khôi phục được, vui lòng thử lại")
    }
    function purge(ids) {
        const text = ids.length === 1 ? "Xoá vĩnh viễn mục này?" : "Xoá vĩnh viễn " + ids.length + " mục?"
        AppDialogs.showAppConfirm("Xác nhận", text, { danger: true }).then(function(yes) {
            if (!yes || !actions.vm) return
            if (actions.selection) actions.selection.clear()
            actions.run(actions.vm.purgeItems(ids), "", "Không xoá được, vui lòng thử lại")
        })
    }
    function trash(ids) {
        run(vm.deleteItems(ids),
            ids.length === 1 ? "Đã chuyển vào thùng rác" : "Đã chuyển " + ids.length + " mục vào thùng rác",
            "Không xoá được, vui lòng thử lại")
    }
    function emptyTrash() {
        AppDialogs.showAppConfirm("Dọn", "Dữ liệu trong thùng rác sẽ bị xoá vĩnh viễn.",
                                  { title: "Dọn thùng rác", danger: true }).then(function(yes) {
            if (yes && actions.vm)
                actions.run(actions.vm.emptyTrashNow(), "Đã dọn thùng rác",
                            "Không dọn được thùng rác, vui lòng thử lại")
        })
    }
    function startSelection(id) { if (selection) selection.start(id) }
    function selectAll() {
        if (!selection || !vm) return
        const ids = vm.itemIds().reverse()  // newest first
        if (!selection.selectAll(ids)) toast("Chỉ chọn được tối đa " + selectionLimit + " mục", true)
    }

    // The item's menu entries.
    function menu(item) {
        const id = item.id
        if (item.isDeleted) {
            return [
                { icon: "refresh", label: "Khôi phục", action: function() { actions.restore([id]) } },
                { icon: "check_circle_outline", label: "Chọn nhiều", action: function() { actions.startSelection(id) } },
                { icon: "delete_outline", label: "Xoá vĩnh viễn", color: Theme.danger,
                  action: function() { actions.purge([id]) } }
            ]
        }
        const entries = []
        if (hasNote(item))
            entries.push({ icon: "content_copy", label: "Sao chép", action: function() { UiText.copyText(item.content) } })
        entries.push({ icon: "edit", label: "Sửa ghi chú, tag", action: function() { if (actions.edit) actions.edit(item) } })
        entries.push({ icon: "forward", label: "Chuyển tiếp", action: function() { if (actions.forward) actions.forward([id]) } })
        if (item.sourceConversationId !== null && item.sourceConversationId !== undefined)
            entries.push({ icon: "chat_bubble_outline", label: "Xem tin nhắn gốc",
                           action: function() { if (actions.showSource) actions.showSource(id) } })
        if (hasFiles(item))
            entries.push({ icon: "download", label: "Lưu về máy", action: function() { actions.saveToComputer([id]) } })
        if (hasFiles(item))
            entries.push({ icon: "share", label: "Chia sẻ", action: function() { actions.share([id]) } })
        entries.push({ icon: "check_circle_outline", label: "Chọn nhiều", action: function() { actions.startSelection(id) } })
        entries.push({ icon: "delete_outline", label: "Xoá", color: Theme.danger, action: function() { actions.trash([id]) } })
        return entries
    }

    // The selection bar's actions for the selected items, in list order.
    function selectionActions(items) {
        const ids = items.map(function(i) { return i.id })
        const all = { icon: "check_circle", label: "Chọn tất cả", enabled: true, action: function() { actions.selectAll() } }
        if (items.some(function(i) { return i.isDeleted })) {
            return [
                { icon: "refresh", label: "Khôi phục", enabled: true,
                  action: function() { actions.selection.clear(); actions.restore(ids) } },
                { icon: "delete_outline", label: "Xoá vĩnh viễn", danger: true, enabled: true,
                  action: function() { actions.purge(ids) } },
                all
            ]
        }
        return [
            { icon: "content_copy", label: "Sao chép", enabled: true, action: function() {
                const texts = actions.vm.messagesOf(ids).map(function(m) { return m.content })
                actions.selection.clear()
                UiText.copyText(texts.join("\n"))
            } },
            { icon: "forward", label: "Chuyển tiếp", enabled: true,
              action: function() { if (actions.forward) actions.forward(ids) } },
            { icon: "tag", label: "Thêm tag", enabled: true, action: function() {
                if (!actions.askTags) return
                actions.askTags(function(tags) {
                    if (!tags || tags.length === 0) return
                    actions.selection.clear()
                    actions.run(actions.vm.addTagsTo(ids, tags), "Đã thêm tag cho " + ids.length + " mục",
                                "Không thêm được tag, vui lòng thử lại")
                })
            } },
            { icon: "download", label: "Lưu về máy", enabled: items.some(hasFiles), action: function() {
                actions.selection.clear()
                actions.saveToComputer(ids)
            } },
            { icon: "delete_outline", label: "Xoá", danger: true, enabled: true,
              action: function() { actions.selection.clear(); actions.trash(ids) } },
            all
        ]
    }
}
