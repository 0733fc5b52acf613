import QtQuick
import KorviChat

// The information panel's short library lists: one card per kind that has items (8 media, 3
// files or links), each collapsible and ending in "Xem tất cả".
Column {
    id: previews
    property string conversationId
    property Item menuRegion: null
    // (kind, item or null) opens the full library; (message) shows a message in the chat.
    property var openLibraryCallback: null
    property var showMessageCallback: null
    property var collapsed: ({})
    property var isShown: function() { return true }
    spacing: 12

    LibraryActions { id: libraryActions; isShown: previews.isShown }

    function toggleCollapsed(kind) {
        const next = Object.assign({}, collapsed)
        if (next[kind]) delete next[kind]
        else next[kind] = true
        collapsed = next
    }
    function menuOf(kind, item) {
        return libraryActions.menu(item,
            function(i) { if (previews.openLibraryCallback) previews.openLibraryCallback(kind, i) },
            function(m) { if (previews.showMessageCallback) previews.showMessageCallback(m) })
    }

    Repeater {
        model: ["Ảnh/Video", "File", "Link"]
        delegate: Rectangle {
            id: card
            required property string modelData
            required property int index
            readonly property string kindName: ["media", "file", "link"][index]
            ViewModelRef { id: previewRef; kind: "LibraryVM"; key: previews.conversationId + "|" + card.kindName + "|preview" }
            readonly property var vm: previewRef.vm
            readonly property var items: vm ? vm.items : []
            readonly property bool open: !previews.collapsed[index]
            objectName: "libraryPreview_" + kindName
            visible: items.length > 0
            width: previews.width
            height: visible ? body.implicitHeight + 8 : 0
            radius: 12
            color: "transparent"
            border.color: Theme.outline

            Column {
                id: body
                y: 4
                width: parent.width

                Item {
                    width: parent.width
                    height: 36
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.modelData
                        font.pointSize: 14 * 0.75
                        font.bold: true
                        color: Theme.text
                    }
                    AppIcon {
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: "keyboard_arrow_down"
                        size: 20
                        color: headerHover.hovered ? Theme.text : Theme.textSecondary
                        rotation: card.open ? 0 : -90
                        Behavior on rotation { NumberAnimation { duration: 120 } }
                    }
                    HoverHandler { id: headerHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: previews.toggleCollapsed(card.index) }
                    activeFocusOnTab: true
                    Keys.onReturnPressed: previews.toggleCollapsed(card.index)
                    Keys.onSpacePressed: previews.toggleCollapsed(card.index)
                    FocusRing { visible: parent.activeFocus }
                    Accessible.role: Accessible.Button
                    Accessible.name: card.modelData
                    Accessible.checkable: true
                    Accessible.checked: card.open
                    Accessible.onPressAction: previews.toggleCollapsed(card.index)
                }
                Grid {
                    id: grid
                    visible: card.open && card.index === 0
                    x: 10
                    columns: 4
                    spacing: 4
                    readonly property real side: (card.width - 20 - 3 * spacing) / 4
                    Repeater {
                        model: card.index === 0 ? card.items : []
                        delegate: LibraryItemFrame {
                            id: mediaFrame
                            required property var modelData
                            width: grid.side
                            height: grid.side
                            overlayActions: true
                            menuRegion: previews.menuRegion
                            accessibleName: "Ảnh/Video " + modelData.message.attachments[0].fileName
                            openAction: function() { libraryActions.open(mediaFrame.modelData, card.vm.messages()) }
                            forwardAction: function() { libraryActions.forward([mediaFrame.modelData]) }
                            menuBuilder: function() { return previews.menuOf(0, mediaFrame.modelData) }
                            LibraryMediaTile { anchors.fill: parent; item: mediaFrame.modelData }
                        }
                    }
                }
                Repeater {
                    model: card.index !== 0 && card.open ? card.items : []
                    delegate: LibraryItemFrame {
                        id: rowFrame
                        required property var modelData
                        width: card.width
                        height: 56
                        menuRegion: previews.menuRegion
                        accessibleName: card.index === 2 ? "Link " + modelData.url : "File " + modelData.message.attachments[0].fileName
                        openAction: function() { libraryActions.open(rowFrame.modelData, card.vm.messages()) }
                        forwardAction: function() { libraryActions.forward([rowFrame.modelData]) }
                        menuBuilder: function() { return previews.menuOf(card.index, rowFrame.modelData) }
                        LibraryRow { anchors.fill: parent; item: rowFrame.modelData; hovered: rowFrame.hovered; showDate: true }
                    }
                }
                Item {
                    visible: card.open
                    width: parent.width
                    height: 40
                    Text {
                        anchors.centerIn: parent
                        text: "Xem tất cả"
                        color: Theme.primary
                        font.weight: Font.DemiBold
                        font.pointSize: 13 * 0.75
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: if (previews.openLibraryCallback) previews.openLibraryCallback(card.index, null) }
                    activeFocusOnTab: visible
                    Keys.onReturnPressed: if (previews.openLibraryCallback) previews.openLibraryCallback(card.index, null)
                    Keys.onSpacePressed: if (previews.openLibraryCallback) previews.openLibraryCallback(card.index, null)
                    FocusRing { visible: parent.activeFocus }
                    Accessible.role: Accessible.Button
                    Accessible.name: "Xem tất cả " + card.modelData
                    Accessible.onPressAction: if (previews.openLibraryCallback) previews.openLibraryCallback(card.index, null)
                }
            }
        }
    }
}
