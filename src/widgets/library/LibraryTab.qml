import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// One kind of the full library: search (files and links), the filter chips, then the items
// grouped by day, paged in while scrolling. Keeps its search and scroll while hidden.
Item {
    id: tab
    property string conversationId
    // 0 media, 1 file, 2 link.
    property int kind: 0
    // The library view: selection, callbacks, actions and the menu region.
    property var host: null

    readonly property string kindName: ["media", "file", "link"][kind]
    readonly property string noun: ["ảnh, video", "file", "link"][kind]
    ViewModelRef { id: libraryRef; kind: "LibraryVM"; key: tab.conversationId + "|" + tab.kindName + "|" }
    readonly property var vm: libraryRef.vm
    readonly property var conversation: AppContext.conversationList ? AppContext.conversationList.conversation(conversationId) : null
    readonly property var members: conversation && conversation.participants ? conversation.participants : []

    function maybeLoadMore() {
        if (vm && list.contentHeight - (list.contentY + list.height) < 600) vm.loadMoreItems()
    }

    TextField {
        id: search
        visible: tab.kind !== 0
        objectName: "librarySearch"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: visible ? 12 : 0
        height: visible ? 36 : 0
        leftPadding: 34
        placeholderText: tab.kind === 1 ? "Tìm kiếm file" : "Tìm kiếm link"
        Accessible.name: placeholderText
        onTextEdited: if (tab.vm) tab.vm.search(text)
        background: Rectangle { radius: 8; color: Theme.background; border.color: search.activeFocus ? Theme.primary : "transparent" }
        AppIcon {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "search"; size: 18; color: Theme.textSecondary
        }
    }
    LibraryFilterBar {
        id: filters
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: search.bottom
        anchors.topMargin: 4
        vm: tab.vm
        kind: tab.kind
        members: tab.members
    }
    // A reload over items already listed.
    Rectangle {
        id: progress
        anchors.top: filters.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 2
        color: "#E3EEFD"
        visible: !!tab.vm && tab.vm.isLoading && tab.vm.count > 0
        Rectangle {
            height: parent.height
            width: parent.width / 3
            color: Theme.primary
            NumberAnimation on x {
                running: progress.visible
                from: -progress.width / 3; to: progress.width
                duration: 900; loops: Animation.Infinite
            }
        }
    }

    Item {
        anchors.fill: list
        visible: !!tab.vm && tab.vm.count === 0
        BusyIndicatorSmall {
            anchors.centerIn: parent
            width: 28; height: 28
            visible: !!tab.vm && tab.vm.isLoading
        }
        AppErrorView {
            anchors.centerIn: parent
            visible: !!tab.vm && !tab.vm.isLoading && tab.vm.error !== ""
            message: tab.vm ? tab.vm.error : ""
            onRetry: tab.vm.reload()
        }
        Text {
            objectName: "libraryEmpty"
            anchors.centerIn: parent
            visible: !!tab.vm && !tab.vm.isLoading && tab.vm.error === ""
            text: (tab.vm && !tab.vm.filterEmpty ? "Không có " + tab.noun + " phù hợp" : "Chưa có " + tab.noun)
            color: Theme.textSecondary
            font.pointSize: 13.5 * 0.75
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ListView {
        id: list
        objectName: "libraryList"
        anchors.top: progress.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: tab.vm ? tab.vm.groups : null
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        onContentYChanged: tab.maybeLoadMore()
        onContentHeightChanged: Qt.callLater(tab.maybeLoadMore)
        Accessible.role: Accessible.List
        Accessible.name: "Danh sách " + tab.noun
        footer: Item {
            width: ListView.view.width
            height: tab.vm && tab.vm.isLoadingMore ? 40 : 8
            BusyIndicatorSmall { anchors.centerIn: parent; visible: !!tab.vm && tab.vm.isLoadingMore }
        }
        delegate: Column {
            id: group
            required property string dayLabel
            required property var items
            required property bool first
            width: ListView.view.width
            Rectangle { visible: !group.first; width: parent.width; height: 8; color: Theme.background }
            Text {
                leftPadding: 12
                topPadding: 10
                bottomPadding: 8
                text: group.dayLabel
                font.bold: true
                font.pointSize: 13 * 0.75
                color: Theme.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Grid {
                id: grid
                visible: tab.kind === 0
                x: 12
                columns: 3
                spacing: 4
                readonly property real side: (group.width - 24 - 2 * spacing) / 3
                Repeater {
                    model: tab.kind === 0 ? group.items : []
                    delegate: LibraryItemFrame {
                        id: mediaFrame
                        required property var modelData
                        width: grid.side
                        height: grid.side
                        overlayActions: true
                        selecting: !!tab.host && tab.host.selecting
                        menuRegion: tab.host ? tab.host.menuRegion : null
                        accessibleName: (UiText.isVideo(modelData.message.attachments[0].fileName, modelData.message.attachments[0].contentType) ? "Video " : "Ảnh ")
                                        + modelData.message.attachments[0].fileName
                        openAction: function() { tab.host.activate(mediaFrame.modelData, tab.vm) }
                        forwardAction: function() { tab.host.actions.forward([mediaFrame.modelData]) }
                        menuBuilder: function() { return tab.host.menuOf(mediaFrame.modelData) }
                        LibraryMediaTile {
                            anchors.fill: parent
                            item: mediaFrame.modelData
                            selecting: mediaFrame.selecting
                            selected: !!tab.host && tab.host.isSelected(mediaFrame.modelData.key)
                        }
                    }
                }
            }
            Repeater {
                model: tab.kind !== 0 ? group.items : []
                delegate: LibraryItemFrame {
                    id: rowFrame
                    required property var modelData
                    width: group.width
                    height: 56
                    selecting: !!tab.host && tab.host.selecting
                    menuRegion: tab.host ? tab.host.menuRegion : null
                    accessibleName: tab.kind === 2 ? "Link " + modelData.url : "File " + modelData.message.attachments[0].fileName
                    openAction: function() { tab.host.activate(rowFrame.modelData, tab.vm) }
                    forwardAction: function() { tab.host.actions.forward([rowFrame.modelData]) }
                    menuBuilder: function() { return tab.host.menuOf(rowFrame.modelData) }
                    LibraryRow {
                        anchors.fill: parent
                        item: rowFrame.modelData
                        selecting: rowFrame.selecting
                        hovered: rowFrame.hovered
                        selected: !!tab.host && tab.host.isSelected(rowFrame.modelData.key)
                    }
                }
            }
            Item { width: 1; height: tab.kind === 0 ? 8 : 4 }
        }
    }
}
