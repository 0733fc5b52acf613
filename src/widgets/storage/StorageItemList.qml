import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The storage timeline: oldest at the top, newest at the bottom where it starts, a date
// separator above the first item of each day, each item a bubble with its tags.
Item {
    id: timeline
    property var vm: null
    property var overview: null
    property var actions: null
    property var selection: null
    // "," + selected ids + ",": rows compare against it without a call each.
    readonly property string selectedKey: selection && selection.count > 0
                                          ? "," + selection.selectedIds.join(",") + "," : ""
    readonly property int count: list.count
    function focusList() { list.forceActiveFocus() }

    function toggle(id, range) {
        if (!selection || !vm) return
        const ok = range ? selection.selectRange(vm.itemIds(), id) : selection.toggle(id)
        if (!ok && !selection.isSelected(id) && actions)
            actions.toast("Chỉ chọn được tối đa " + actions.selectionLimit + " mục", true)
    }
    function daysLeft(item) {
        if (!item.isDeleted || !item.deletedAt) return 0
        const days = Math.floor((Date.now() - new Date(item.deletedAt).getTime()) / 86400000)
        return Math.max(0, (overview ? overview.trashDays : 30) - days)
    }

    ContextMenuRegion { id: menuRegion; anchors.fill: parent }

    // What shows with nothing listed.
    Item {
        anchors.fill: parent
        visible: list.count === 0
        BusyIndicatorSmall {
            anchors.centerIn: parent
            width: 28; height: 28
            visible: !!timeline.vm && timeline.vm.isLoading
        }
        AppErrorView {
            anchors.centerIn: parent
            visible: !!timeline.vm && !timeline.vm.isLoading && timeline.vm.error !== ""
            message: timeline.vm ? timeline.vm.error : ""
            onRetry: timeline.vm.reload()
        }
        Column {
            objectName: "storageEmpty"
            anchors.centerIn: parent
            spacing: 8
            visible: !!timeline.vm && !timeline.vm.isLoading && timeline.vm.error === ""
            readonly property bool inTrash: !!timeline.vm && timeline.vm.trash
            readonly property bool filtered: !!timeline.vm && timeline.vm.hasConditions
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: parent.inTrash ? "delete_outline" : parent.filtered ? "search" : "rail_storage"
                size: 48
                color: Theme.hint
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: parent.inTrash ? "Thùng rác trống" : parent.filtered ? "Trống" : "Kho cá nhân trống"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !parent.inTrash && !parent.filtered
                width: 320
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: "Lưu ghi chú, ảnh, video và file ở đây để xem lại trên mọi thiết bị."
                color: Theme.textSecondary
            }
        }
    }

    ListView {
        id: list
        objectName: "storageItems"
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        clip: true
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: timeline.vm && timeline.vm.trash ? "Thùng rác" : "Kho cá nhân"
        // Row 0 is the newest item, at the bottom.
        verticalLayoutDirection: ListView.BottomToTop
        model: timeline.vm ? timeline.vm.items : null
        cacheBuffer: 800
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        keyNavigationEnabled: true
        delegate: row
        // The top rows hold the oldest items: reaching them asks for older ones.
        onContentYChanged: {
            const top = indexAt(width / 2, contentY + 4)
            if (top >= 0 && top >= count - 3 && timeline.vm) timeline.vm.loadOlderItems()
            const item = itemAtIndex(top)
            if (item) dateChip.label = UiText.dayLabelOf(item.createdAt)
            dateChip.scrolled(1000)
        }
        // A new newest item: show it.
        property string newestId: ""
        function followNewest() {
            const ids = timeline.vm ? timeline.vm.itemIds() : []
            const id = ids.length > 0 ? ids[ids.length - 1] : ""
            if (id === newestId) return
            newestId = id
            positionViewAtBeginning()
        }
        onCountChanged: Qt.callLater(followNewest)
    }
    FloatingDateChip { id: dateChip }
    BusyIndicatorSmall {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: 20; height: 20
        visible: !!timeline.vm && timeline.vm.isLoadingOlder
    }

    Component {
        id: row
        Item {
            id: slot
            required property var item
            required property var message
            required property string itemId
            required property var createdAt
            required property bool startsDay
            required property int index
            width: ListView.view ? ListView.view.width : 0
            height: column.height
            Accessible.role: Accessible.ListItem
            Accessible.name: UiText.spokenMessage(message, true)
                             + (item.tags.length > 0 ? ", tag " + item.tags.join(", ") : "")
            Keys.onMenuPressed: openMenu(mapToGlobal(width - 160, height / 2))
            Keys.onSpacePressed: if (timeline.selectedKey !== "") timeline.toggle(itemId, false)
            function openMenu(p) { if (timeline.actions) menuRegion.openAt(p, timeline.actions.menu(item)) }
            HoverHandler { id: slotHover }

            Column {
                id: column
                width: parent.width
                DateSeparator {
                    width: parent.width
                    visible: slot.startsDay
                    height: visible ? implicitHeight : 0
                    sentAt: slot.createdAt
                }
                SelectableRow {
                    id: selectable
                    width: parent.width
                    selecting: timeline.selectedKey !== ""
                    selectable: true
                    selected: timeline.selectedKey.indexOf("," + slot.itemId + ",") >= 0
                    onToggleRequested: (range) => timeline.toggle(slot.itemId, range)
                    MessageBubble {
                        id: bubble
                        width: parent.width
                        message: slot.message
                        own: true
                        maxWidth: 520
                        currentUserId: AppContext.session.userId
                        searchQuery: timeline.vm ? timeline.vm.query : ""
                        canOpenAttachment: !slot.item.isDeleted && !selectable.selecting
                                           && !!timeline.actions && !!timeline.actions.openAttachment
                        onOpenAttachment: (m) => timeline.actions.openAttachment(m)
                        canOpenContact: false
                        canShowDetails: false
                        canShowReactions: false
                        footer: tagsFooter
                        actions: hoverActions
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        enabled: !selectable.selecting
                        onTapped: (point) => slot.openMenu(parent.mapToGlobal(point.position.x, point.position.y))
                    }
                }
            }
            FocusRing { visible: slot.activeFocus; inset: 1 }

            Component {
                id: tagsFooter
                Row {
                    objectName: "itemTags"
                    spacing: 4
                    Text {
                        visible: slot.item.isDeleted
                        text: "Tự xoá sau " + timeline.daysLeft(slot.item) + " ngày"
                        color: Theme.danger
                        font.pointSize: 11 * 0.75 * Theme.textScale
                        height: 22
                        verticalAlignment: Text.AlignVCenter
                    }
                    Repeater {
                        model: slot.item.tags
                        delegate: StorageTagChip {
                            required property string modelData
                            name: modelData
                            activeFocusOnTab: false
                            tapAction: slot.item.isDeleted ? null : function() {
                                if (timeline.vm) timeline.vm.addFilterTag(modelData)
                            }
                        }
                    }
                }
            }
            Component {
                id: hoverActions
                HoverIconButton {
                    objectName: "itemMore"
                    opacity: slotHover.hovered ? 1 : 0
                    visible: timeline.selectedKey === ""
                    iconName: "more_horiz"
                    keyboardFocusable: false
                    tooltip: "Thêm"
                    compact: true
                    hoverBackground: true
                    onTappedUp: (p) => slot.openMenu(p)
                }
            }
        }
    }
}
