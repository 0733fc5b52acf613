import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The filters of the search over every message: a person, a conversation, files only, days.
// The chips wrap onto a second line in the narrow column.
Item {
    id: bar
    property var vm: null
    // [{ id, name }] of the conversations offered (the open one and those with results).
    property var conversations: []

    implicitHeight: chips.implicitHeight + 10

    DialogLoader {
        id: rangeDialog
        source: "StorageDateRangeDialog.qml"
        Connections {
            target: rangeDialog.item
            function onChosen(first, last, label) { if (bar.vm) bar.vm.setDateRange(first, last) }
        }
    }

    Flow {
        id: chips
        x: 12
        y: 4
        width: parent.width - 24
        spacing: 8

        FilterChip {
            id: senderChip
            objectName: "searchSenderChip"
            label: bar.vm && bar.vm.senderId !== "" ? bar.vm.senderName : "Người gửi"
            active: !!bar.vm && bar.vm.senderId !== ""
            accessibleName: "Lọc theo người gửi"
            popoverWidth: 260
            popoverHeight: 320
            onOpening: if (bar.vm) bar.vm.loadSenders()
            onCleared: bar.vm.setSender("", "")
            panel: Component {
                PickList {
                    items: bar.vm ? bar.vm.senders : []
                    currentId: bar.vm ? bar.vm.senderId : ""
                    searchName: "Tìm người gửi"
                    listName: "Người gửi"
                    onChosen: (item) => { senderChip.close(); bar.vm.setSender(item.id, item.name) }
                }
            }
        }
        FilterChip {
            id: conversationChip
            objectName: "searchConversationChip"
            label: bar.vm && bar.vm.conversationId !== "" ? bar.vm.conversationName : "Cuộc trò chuyện"
            active: !!bar.vm && bar.vm.conversationId !== ""
            accessibleName: "Lọc theo cuộc trò chuyện"
            popoverWidth: 260
            popoverHeight: 320
            onCleared: bar.vm.setConversation("")
            panel: Component {
                PickList {
                    items: bar.conversations
                    currentId: bar.vm ? bar.vm.conversationId : ""
                    searchName: "Tìm cuộc trò chuyện"
                    listName: "Cuộc trò chuyện"
                    onChosen: (item) => { conversationChip.close(); bar.vm.setConversation(item.id) }
                }
            }
        }
        Chip {
            objectName: "searchFilesChip"
            label: "Có tệp"
            iconName: bar.vm && bar.vm.filesOnly ? "check" : "attach_file"
            active: !!bar.vm && bar.vm.filesOnly
            Accessible.role: Accessible.CheckBox
            Accessible.checkable: true
            Accessible.checked: active
            Accessible.name: "Chỉ tin nhắn có tệp"
            onPressed: if (bar.vm) bar.vm.setFilesOnly(!bar.vm.filesOnly)
        }
        Chip {
            objectName: "searchDateChip"
            label: bar.vm && bar.vm.dateLabel !== "" ? bar.vm.dateLabel : "Thời gian"
            iconName: active ? "close" : "keyboard_arrow_down"
            active: !!bar.vm && bar.vm.dateLabel !== ""
            Accessible.role: Accessible.Button
            Accessible.name: active ? "Bỏ lọc thời gian " + label : "Lọc theo thời gian"
            onPressed: {
                if (!bar.vm) return
                if (active) bar.vm.setDateRange(new Date(NaN), new Date(NaN))
                else rangeDialog.show({ initialFirst: null, initialLast: null })
            }
        }
    }

    // A rounded chip that acts when pressed.
    component Chip: Rectangle {
        id: plain
        property string label
        property string iconName
        property bool active: false
        signal pressed()
        width: plainRow.implicitWidth + 20
        height: 30
        radius: 15
        color: active ? "#E3EEFD" : "#F1F4F8"
        Row {
            id: plainRow
            anchors.centerIn: parent
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: plain.label
                color: plain.active ? Theme.primary : Theme.text
                font.pointSize: 12.5 * 0.75
                font.weight: plain.active ? Font.DemiBold : Font.Normal
            }
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: plain.iconName
                size: 16
                color: plain.active ? Theme.primary : Theme.textSecondary
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: plain.pressed() }
        activeFocusOnTab: true
        Keys.onReturnPressed: pressed()
        Keys.onEnterPressed: pressed()
        Keys.onSpacePressed: pressed()
        FocusRing { visible: parent.activeFocus }
        Accessible.onPressAction: pressed()
        Accessible.onToggleAction: pressed()
    }

    // A chip opening its pop-over below it; active, it shows a close mark that clears it.
    component FilterChip: AppPopover {
        id: chip
        property string label
        property bool active: false
        property string accessibleName
        property Component panel
        signal cleared()
        signal opening()
        content: panel
        function toggleList() {
            if (!open) opening()
            toggle()
        }
        Rectangle {
            width: Math.min(chipRow.implicitWidth + 20, 200)
            height: 30
            radius: 15
            color: chip.active ? "#E3EEFD" : "#F1F4F8"
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 160)
                    text: chip.label
                    elide: Text.ElideRight
                    color: chip.active ? Theme.primary : Theme.text
                    font.pointSize: 12.5 * 0.75
                    font.weight: chip.active ? Font.DemiBold : Font.Normal
                }
                AppIcon {
                    id: mark
                    anchors.verticalCenter: parent.verticalCenter
                    name: chip.active ? "close" : "keyboard_arrow_down"
                    size: 16
                    color: chip.active ? Theme.primary : Theme.textSecondary
                    Accessible.role: Accessible.Button
                    Accessible.name: chip.active ? "Bỏ lọc " + chip.label : ""
                    Accessible.ignored: !chip.active
                    Accessible.onPressAction: chip.cleared()
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            // A tap on the close mark only clears.
            TapHandler {
                onTapped: (point) => {
                    if (chip.active && mark.contains(mark.mapFromItem(parent, point.position))) chip.cleared()
                    else chip.toggleList()
                }
            }
            activeFocusOnTab: true
            Keys.onReturnPressed: chip.toggleList()
            Keys.onEnterPressed: chip.toggleList()
            Keys.onSpacePressed: chip.toggleList()
            Keys.onDeletePressed: if (chip.active) chip.cleared()
            FocusRing { visible: parent.activeFocus }
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: chip.accessibleName + ": " + chip.label
            Accessible.onPressAction: chip.toggleList()
        }
    }

    // A search field over [{ id, name }] and the list to choose one from.
    component PickList: Item {
        id: picker
        property var items: []
        property string currentId
        property string searchName
        property string listName
        signal chosen(var item)
        readonly property var shown: items.filter(function(it) {
            return search.text === "" || UiText.matches(it.name, search.text)
        })
        TextField {
            id: search
            x: 10; y: 10
            width: parent.width - 20
            height: 34
            placeholderText: "Tìm kiếm"
            Accessible.name: picker.searchName
            Component.onCompleted: forceActiveFocus()
            Keys.onDownPressed: list.forceActiveFocus()
            Keys.onReturnPressed: if (picker.shown.length > 0) picker.chosen(picker.shown[0])
            background: Rectangle { radius: 8; color: Theme.background }
        }
        ListView {
            id: list
            anchors.top: search.bottom
            anchors.topMargin: 6
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            clip: true
            model: picker.shown
            keyNavigationEnabled: true
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: picker.listName
            Keys.onReturnPressed: if (currentIndex >= 0) picker.chosen(picker.shown[currentIndex])
            Keys.onEnterPressed: if (currentIndex >= 0) picker.chosen(picker.shown[currentIndex])
            delegate: Rectangle {
                id: pickRow
                required property var modelData
                required property int index
                width: ListView.view.width
                height: 40
                color: rowHover.hovered || (ListView.isCurrentItem && ListView.view.activeFocus) ? "#0A000000" : "transparent"
                UserAvatar {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 13
                    name: pickRow.modelData.name
                }
                Text {
                    x: 50
                    width: parent.width - 90
                    anchors.verticalCenter: parent.verticalCenter
                    text: pickRow.modelData.name
                    elide: Text.ElideRight
                    color: Theme.text
                    font.pointSize: 13.5 * 0.75
                }
                AppIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: pickRow.modelData.id === picker.currentId
                    name: "check"; size: 18; color: Theme.primary
                }
                HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
                TapHandler {
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: picker.chosen(pickRow.modelData)
                }
                Accessible.role: Accessible.ListItem
                Accessible.name: pickRow.modelData.name
                Accessible.selected: pickRow.modelData.id === picker.currentId
                Accessible.onPressAction: picker.chosen(pickRow.modelData)
            }
        }
    }
}
