import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The personal storage pane of the desktop home: header, timeline, selection bar and composer;
// the trash when the filter says so. Files dropped on it go into the composer's tray.
Item {
    id: pane
    objectName: "storagePane"
    property bool active: false
    property real topInset: 0
    // Opens the chat an item was saved from: (conversationId, message with its id).
    property var showSource: null

    ViewModelRef { id: storageRef; kind: "StorageVM" }
    ViewModelRef { id: overviewRef; kind: "StorageOverviewVM" }
    ViewModelRef { id: selectionRef; kind: "MessageSelectionVM"; key: "" }
    readonly property var vm: storageRef.vm
    readonly property var overview: overviewRef.vm
    readonly property var selection: selectionRef.vm
    readonly property bool trash: !!vm && vm.trash
    property bool dragging: false

    onActiveChanged: if (active) Qt.callLater(focusNote)
    function focusNote() { if (active && !trash) composer.focusInput() }

    function itemsOf(ids) {
        const out = []
        for (let i = 0; i < ids.length; ++i) {
            const item = vm.item(ids[i])
            if (item) out.push(item)
        }
        return out
    }
    // The forward picker with no current conversation; each chosen target gets the items in
    // order, then the note.
    function forwardItems(ids) {
        const storage = vm
        if (!storage || ids.length === 0) return
        // forwardItems answers { ok, value }; the picker wants whether the target got everything.
        const step = (target, note) => ({ then: function(done) {
            storage.forwardItems(ids, target, note).then(function(r) {
                done(!!r && r.ok === true && r.value === true)
            })
        } })
        AppDialogs.showForwardPicker("", step,
                                     MessageTools.previewOfMessages(storage.messagesOf(ids)),
                                     { isOpen: function() { return pane.visible } })
            .then(function(sent) { if (sent && pane.selection) pane.selection.clear() })
    }
    function send(text) {
        if (!vm) return
        if (text.trim() === "" && vm.pendingFileCount === 0) return
        if (vm.uploading) { AppToast.show("Đang lưu file, vui lòng chờ", { error: true }); return }
        composer.clearText()
        composer.tagInputOpen = false
        vm.sendNote(text).then(function(result) {
            if (result.ok) return
            composer.restoreText(text)
            AppToast.show(result.error || "Không lưu được vào kho, vui lòng thử lại", { error: true })
        })
    }
    // A recorded voice note becomes an item; the recording goes either way.
    function sendVoice(clip) {
        if (!vm) return
        vm.sendVoiceFile(clip.path, clip.durationMs, clip.waveform).then(function(result) {
            storageRecorder.discard(clip.path)
            if (!result.ok)
                AppToast.show(result.error || "Không lưu được vào kho, vui lòng thử lại", { error: true })
        })
    }
    // Opens the edit dialog of a listed item (its menu entry does the same).
    function editItem(id) {
        const item = vm ? vm.item(id) : null
        if (item) editDialog.show({ item: item })
    }
    function _warnIfTrayFull(taken, offered) {
        if (taken < offered) AppToast.show("Mỗi lần chỉ lưu được tối đa 30 file", { error: true })
    }
    // The clipboard's files into the tray: how many it offered.
    function pasteFiles() {
        if (!vm) return 0
        const result = Attachments.pasteFiles(vm)
        _warnIfTrayFull(result.taken, result.offered)
        return result.offered
    }
    function addFiles(paths) {
        if (!vm || paths.length === 0) return
        _warnIfTrayFull(vm.addPendingFilePaths(paths), paths.length)
    }

    StorageActions {
        id: storageActions
        objectName: "storageActions"
        vm: pane.vm
        selection: pane.selection
        isShown: function() { return pane.visible }
        selectionLimit: AppContext.chatSettings ? AppContext.chatSettings.selectionLimit : 20
        showSource: function(id) {
            const m = pane.vm ? pane.vm.sourceMessageOf(id) : null
            if (m && pane.showSource) pane.showSource(m.conversationId, m)
        }
        forward: function(ids) { pane.forwardItems(ids) }
        edit: function(item) { editDialog.show({ item: item }) }
        askTags: function(callback) { addTagsDialog.callback = callback; addTagsDialog.show() }
        saveFiles: function(messages) { fileSaver.save(messages) }
        openAttachment: function(m) {
            const route = Attachments.viewerRouteAmong(m, pane.vm ? pane.vm.messagesOf(pane.vm.itemIds()) : [m])
            const nav = NavigatorKey.navigator
            if (route.name && nav) nav.pushNamed(route.name, route.args)
        }
    }
    AttachmentSaver { id: fileSaver; isShown: function() { return pane.visible } }
    // The viewers' forward entry on an item's file forwards the item (storage files have no chat).
    Connections {
        target: Attachments
        function onForwardRequested(m) {
            if (m && !m.conversationId && pane.vm && pane.vm.item(m.id)) pane.forwardItems([m.id])
        }
    }
    DialogLoader {
        id: editDialog
        source: "StorageEditDialog.qml"
        Connections {
            target: editDialog.item
            function onSaved(itemId, content, tags) {
                storageActions.run(pane.vm.updateItem(itemId, content, tags), "",
                                   "Không sửa được, vui lòng thử lại")
            }
        }
    }
    DialogLoader {
        id: addTagsDialog
        source: "StorageAddTagsDialog.qml"
        property var callback: null
        Connections {
            target: addTagsDialog.item
            function onChosen(tags) { if (addTagsDialog.callback) addTagsDialog.callback(tags) }
        }
    }
    DialogLoader {
        id: fileDialog
        source: "AttachFilesDialog.qml"
    }
    Connections {
        target: fileDialog.item
        function onAccepted() {
            pane.addFiles(UiText.localPathsOf(fileDialog.item.selectedFiles))
            pane.focusNote()
        }
    }

    Keys.onEscapePressed: if (selection) selection.clear()
    Rectangle { anchors.fill: parent; color: "#E7E9EC" }

    Rectangle {
        id: header
        objectName: "storageHeader"
        width: parent.width
        height: 64 + pane.topInset
        color: Theme.surface
        Row {
            x: 16
            y: pane.topInset + 12
            spacing: 12
            Rectangle {
                width: 40; height: 40; radius: 20
                color: "#E8F1FD"
                AppIcon {
                    anchors.centerIn: parent
                    name: pane.trash ? "delete_outline" : "rail_storage"
                    size: 22
                    color: Theme.primary
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: pane.trash ? "Thùng rác" : "Kho cá nhân"
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.text
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    text: pane.trash
                          ? "Dữ liệu thùng rác sẽ xoá vĩnh viễn sau "
                            + (pane.overview ? pane.overview.trashDays : 30) + " ngày"
                          : "Đồng bộ dữ liệu giữa các thiết bị"
                    color: Theme.textSecondary
                    font.pointSize: 12 * 0.75 * Theme.textScale
                }
            }
        }
        AppButton {
            objectName: "emptyTrash"
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: pane.topInset + 14
            visible: pane.trash && timeline.count > 0
            outlined: true
            iconName: "delete_outline"
            text: "Dọn thùng rác"
            Accessible.name: "Dọn thùng rác"
            onClicked: storageActions.emptyTrash()
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outline }
    }

    ConnectionBanner {
        id: banner
        announces: false
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        bannerState: AppContext.connectionBanner ? AppContext.connectionBanner.state : 0
    }

    StorageItemList {
        id: timeline
        anchors.top: banner.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: selectionBar.top
        vm: pane.vm
        overview: pane.overview
        actions: storageActions
        selection: pane.selection
        DropOverlay {
            anchors.fill: parent
            visible: pane.dragging
        }
    }

    SelectionBar {
        id: selectionBar
        objectName: "storageSelectionBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: composer.top
        readonly property var selectedItems: !!pane.selection && pane.selection.count > 0 && pane.vm
                                             ? pane.itemsOf(pane.vm.itemIds().filter(function(id) {
                                                 return pane.selection.isSelected(id) }))
                                             : []
        visible: selectedItems.length > 0
        height: visible ? implicitHeight : 0
        Behavior on height { NumberAnimation { duration: 200 } }
        count: selectedItems.length
        actions: visible ? storageActions.selectionActions(selectedItems) : []
        onCancelRequested: pane.selection.clear()
    }

    StorageComposer {
        id: composer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !pane.trash
        height: visible ? implicitHeight : 0
        vm: pane.vm
        onPickFilesRequested: fileDialog.show()
        onSendRequested: (text) => pane.send(text)
        pasteFiles: function() { return pane.pasteFiles() }
        recorder: storageRecorder
        onVoiceClipReady: (clip) => pane.sendVoice(clip)
    }
    VoiceRecorder { id: storageRecorder }

    // The items kept in the selection are only the listed ones.
    Connections {
        target: pane.vm
        function onStateChanged() {
            if (pane.selection && pane.selection.count > 0) pane.selection.retain(pane.vm.itemIds())
        }
    }

    DropArea {
        anchors.fill: parent
        enabled: pane.active && !pane.trash
        onEntered: (drag) => {
            pane.dragging = drag.hasUrls
            drag.accepted = drag.hasUrls
        }
        onExited: pane.dragging = false
        onDropped: (dropEvent) => {
            pane.dragging = false
            if (!dropEvent.hasUrls) return
            pane.addFiles(UiText.localPathsOf(dropEvent.urls))
            dropEvent.acceptProposedAction()
        }
    }
}
