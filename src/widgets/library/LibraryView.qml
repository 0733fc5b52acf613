import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KorviChat

// "THƯ VIỆN": a conversation's media, files and links in three tabs, with a multiple selection
// and its actions. The host gives the back and show-message callbacks.
Rectangle {
    id: view
    objectName: "libraryView"
    property string conversationId
    // 0 media, 1 file, 2 link.
    property int initialKind: 0
    // Opens in selection mode with this item selected.
    property var initialItem: null
    property var backCallback: null
    property var showMessageCallback: null

    property int currentTab: initialKind
    property bool selecting: false
    property bool busy: false
    property int hoveredTab: -1
    property bool shown: true
    Component.onDestruction: shown = false
    readonly property alias menuRegion: menuRegion
    readonly property alias actions: libraryActions
    readonly property int selectionLimit: AppContext.chatSettings ? AppContext.chatSettings.selectionLimit : 20

    ViewModelRef { id: selectionRef; kind: "MessageSelectionVM"; key: "library|" + view.conversationId }
    readonly property var selection: selectionRef.vm
    readonly property var selectedSet: {
        const set = {}
        const ids = selection ? selection.selectedIds : []
        for (let i = 0; i < ids.length; ++i) set[ids[i]] = true
        return set
    }
    function isSelected(key) { return selectedSet[key] === true }
    readonly property int selectedCount: selection ? selection.count : 0

    color: Theme.surface
    Component.onCompleted: {
        if (selection) selection.clear()
        if (initialItem) startSelecting(initialItem)
    }
    onCurrentTabChanged: stopSelecting()

    function startSelecting(item) {
        selecting = true
        if (selection) {
            if (item) selection.start(item.key)
            else selection.clear()
        }
    }
    function stopSelecting() {
        selecting = false
        if (selection) selection.clear()
    }
    function toggle(item) {
        if (!selection) return
        if (!selection.toggle(item.key) && !selection.isSelected(item.key))
            libraryActions.toast("Chỉ chọn được tối đa " + selectionLimit + " mục", true)
    }
    // A tap: toggles while selecting, otherwise opens (the tab's items are the set to browse).
    function activate(item, vm) {
        if (selecting) { toggle(item); return }
        libraryActions.open(item, vm ? vm.messages() : [item.message])
    }
    function menuOf(item) {
        return libraryActions.menu(item, function(i) { view.startSelecting(i) },
                                   function(m) { if (view.showMessageCallback) view.showMessageCallback(m) })
    }
    function currentVm() { return tabs.children[currentTab] ? tabs.children[currentTab].vm : null }
    function selectedItems() {
        const vm = currentVm()
        return vm && selection ? vm.itemsWithKeys(selection.selectedIds) : []
    }
    // Runs one selection action with the selected items in selection order; the selection stays.
    function runSelection(action) {
        const items = selectedItems()
        if (busy || items.length === 0) return
        busy = true
        const done = function() { if (view.shown) view.busy = false }
        const answer = action(items)
        if (answer && answer.then) answer.then(done)
        else done()
    }

    LibraryActions { id: libraryActions; isShown: function() { return view.shown && view.visible } }

    Keys.onEscapePressed: (event) => {
        if (selecting) { stopSelecting(); event.accepted = true }
        else if (backCallback) { backCallback(); event.accepted = true }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            AppBackButton {
                id: back
                anchors.left: parent.left
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                pressAction: function() { if (view.backCallback) view.backCallback() }
            }
            Text {
                anchors.left: back.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: "THƯ VIỆN"
                font.family: Theme.titleFontFamily
                font.pixelSize: 20
                font.bold: true
                color: Theme.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AppButton {
                objectName: "librarySelectButton"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                outlined: true
                fontPx: 13
                text: view.selecting ? "Hủy" : "Chọn"
                onClicked: view.selecting ? view.stopSelecting() : view.startSelecting(null)
            }
        }

        Row {
            id: tabBar
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Repeater {
                model: ["Ảnh/Video", "File", "Link"]
                delegate: Item {
                    id: tabCell
                    required property string modelData
                    required property int index
                    width: tabBar.width / 3
                    height: 40
                    readonly property bool current: view.currentTab === index
                    TabLabel {
                        anchors.centerIn: parent
                        text: tabCell.modelData
                        highlighted: tabCell.current || view.hoveredTab === tabCell.index
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: tabCell.current ? 2 : 1
                        color: tabCell.current ? Theme.primary : Theme.outline
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                        onHoveredChanged: view.hoveredTab = hovered ? tabCell.index : (view.hoveredTab === tabCell.index ? -1 : view.hoveredTab)
                    }
                    TapHandler { onTapped: view.currentTab = tabCell.index }
                    activeFocusOnTab: true
                    Keys.onReturnPressed: view.currentTab = index
                    Keys.onSpacePressed: view.currentTab = index
                    Keys.onLeftPressed: view.currentTab = Math.max(0, view.currentTab - 1)
                    Keys.onRightPressed: view.currentTab = Math.min(2, view.currentTab + 1)
                    FocusRing { visible: parent.activeFocus }
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData
                    Accessible.selected: current
                    Accessible.onPressAction: view.currentTab = index
                }
            }
        }

        ContextMenuRegion {
            id: menuRegion
            Layout.fillWidth: true
            Layout.fillHeight: true
            StackLayout {
                id: tabs
                anchors.fill: parent
                currentIndex: view.currentTab
                LibraryTab { conversationId: view.conversationId; kind: 0; host: view }
                LibraryTab { conversationId: view.conversationId; kind: 1; host: view }
                LibraryTab { conversationId: view.conversationId; kind: 2; host: view }
            }
        }

        Rectangle {
            objectName: "librarySelectionBar"
            visible: view.selecting
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            color: Theme.surface
            Rectangle { width: parent.width; height: 1; color: Theme.outline }
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: view.selectedCount > 0 ? "Đã chọn " + view.selectedCount : "Chọn mục"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: Theme.text
                font.weight: Font.DemiBold
                font.pointSize: 13 * 0.75
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                readonly property bool can: view.selectedCount > 0 && !view.busy
                BusyIndicatorSmall { anchors.verticalCenter: parent.verticalCenter; visible: view.busy }
                HoverIconButton {
                    visible: view.currentTab === 2
                    enabled: parent.can
                    opacity: enabled ? 1 : 0.4
                    iconName: "content_copy"
                    tooltip: "Sao chép link"
                    onClicked: view.runSelection(function(items) { libraryActions.copyLinks(items) })
                }
                HoverIconButton {
                    visible: view.currentTab !== 2
                    enabled: parent.can
                    opacity: enabled ? 1 : 0.4
                    iconName: "download"
                    tooltip: "Lưu về máy"
                    onClicked: view.runSelection(function(items) { libraryActions.save(items) })
                }
                HoverIconButton {
                    enabled: parent.can
                    opacity: enabled ? 1 : 0.4
                    iconName: "forward"
                    tooltip: "Chuyển tiếp"
                    onClicked: view.runSelection(function(items) { return libraryActions.forward(items) })
                }
                HoverIconButton {
                    objectName: "librarySelectionShare"
                    enabled: parent.can
                    opacity: enabled ? 1 : 0.4
                    iconName: "share"
                    tooltip: "Chia sẻ"
                    onClicked: view.runSelection(function(items) { return libraryActions.share(items) })
                }
            }
        }
    }
}
