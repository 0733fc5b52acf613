import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The chips that narrow one library list: file type (media and files), sender and date. An
// active chip shows a close mark that clears its part of the filter.
Flickable {
    id: bar
    property var vm: null
    // ModelEnums.LibraryKind as a number: 0 media, 1 file, 2 link.
    property int kind: 0
    property var members: []

    readonly property var typeChoices: kind === 0
        ? [{ label: "Ảnh", value: "image", icon: "image" }, { label: "Video", value: "video", icon: "movie" }]
        : [{ label: "PDF", value: "pdf", name: "a.pdf" }, { label: "Word", value: "word", name: "a.docx" },
           { label: "Excel", value: "excel", name: "a.xlsx" }, { label: "PowerPoint", value: "powerpoint", name: "a.pptx" },
           { label: "File nén", value: "archive", name: "a.zip" }, { label: "Khác", value: "other", name: "a.bin" }]
    readonly property string typeLabel: {
        const t = vm ? vm.fileType : ""
        for (let i = 0; i < typeChoices.length; ++i) if (typeChoices[i].value === t) return typeChoices[i].label
        return "Loại"
    }
    readonly property string senderLabel: {
        const id = vm ? vm.senderId : ""
        if (id === "") return "Người gửi"
        if (id === AppContext.session.userId) return "Bạn"
        for (let i = 0; i < members.length; ++i) if (members[i].userId === id) return members[i].displayName
        return "Người gửi"
    }

    // Day starts of the date presets, from today's date at 00:00 when they are shown.
    function today() { const d = new Date(); return new Date(d.getFullYear(), d.getMonth(), d.getDate()) }
    function presetStart(label) {
        const t = today()
        switch (label) {
        case "Hôm nay": return t
        case "7 ngày trước": return new Date(t.getFullYear(), t.getMonth(), t.getDate() - 6)
        case "30 ngày trước": return new Date(t.getFullYear(), t.getMonth(), t.getDate() - 29)
        default: return new Date(t.getFullYear(), t.getMonth() - 3, t.getDate())
        }
    }
    readonly property var presets: ["Hôm nay", "7 ngày trước", "30 ngày trước", "3 tháng trước"]

    height: 40
    contentWidth: chips.implicitWidth + 24
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    DialogLoader {
        id: rangeDialog
        source: "StorageDateRangeDialog.qml"
        Connections {
            target: rangeDialog.item
            function onChosen(first, last, label) {
                if (!bar.vm) return
                const end = new Date(last.getFullYear(), last.getMonth(), last.getDate() + 1)
                bar.vm.setDates(first, end, label)
            }
        }
    }
    function openRange() {
        const from = vm && vm.from ? new Date(vm.from) : null
        const to = vm && vm.to ? new Date(vm.to) : null
        rangeDialog.show({ initialFirst: from,
                           initialLast: to ? new Date(to.getFullYear(), to.getMonth(), to.getDate() - 1) : (from ? new Date() : null) })
    }

    Row {
        id: chips
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        FilterChip {
            id: typeChip
            visible: bar.kind !== 2
            objectName: "libraryTypeChip"
            label: bar.typeLabel
            active: !!bar.vm && bar.vm.fileType !== ""
            accessibleName: "Lọc theo loại"
            popoverWidth: 200
            popoverHeight: 40 * bar.typeChoices.length + 12
            onCleared: bar.vm.setFileType("")
            panel: Component {
                Column {
                    topPadding: 6
                    Repeater {
                        model: bar.typeChoices
                        delegate: OptionRow {
                            required property var modelData
                            width: 200
                            label: modelData.label
                            selected: !!bar.vm && bar.vm.fileType === modelData.value
                            iconName: modelData.icon || ""
                            fileName: modelData.name || ""
                            onChosen: { typeChip.close(); bar.vm.setFileType(modelData.value) }
                        }
                    }
                }
            }
        }
        FilterChip {
            id: senderChip
            objectName: "librarySenderChip"
            label: bar.senderLabel
            active: !!bar.vm && bar.vm.senderId !== ""
            accessibleName: "Lọc theo người gửi"
            popoverWidth: 260
            popoverHeight: 320
            onCleared: bar.vm.setSender("")
            panel: Component {
                SenderPicker {
                    members: bar.members
                    currentId: bar.vm ? bar.vm.senderId : ""
                    onChosen: (userId) => { senderChip.close(); bar.vm.setSender(userId) }
                }
            }
        }
        FilterChip {
            id: dateChip
            objectName: "libraryDateChip"
            label: bar.vm && bar.vm.dateLabel !== "" ? bar.vm.dateLabel : "Ngày gửi"
            active: !!bar.vm && (bar.vm.from !== undefined || bar.vm.to !== undefined)
            accessibleName: "Lọc theo ngày gửi"
            popoverWidth: 240
            popoverHeight: 221
            onCleared: bar.vm.setDates(null, null, "")
            panel: Component {
                Column {
                    topPadding: 6
                    Repeater {
                        model: bar.presets
                        delegate: OptionRow {
                            required property string modelData
                            width: 240
                            label: modelData
                            selected: !!bar.vm && bar.vm.dateLabel === modelData
                            onChosen: { dateChip.close(); bar.vm.setDates(bar.presetStart(modelData), null, modelData) }
                        }
                    }
                    Rectangle { width: 240; height: 1; color: Theme.outline }
                    OptionRow {
                        width: 240
                        label: "Chọn khoảng thời gian..."
                        iconName: "date_range"
                        onChosen: { dateChip.close(); bar.openRange() }
                    }
                }
            }
        }
    }

    // A rounded chip opening its pop-over below it; active, it shows a close mark instead.
    component FilterChip: AppPopover {
        id: chip
        property string label
        property bool active: false
        property string accessibleName
        property Component panel
        signal cleared()
        content: panel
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
                    TapHandler { enabled: chip.active; onTapped: chip.cleared() }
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
                    if (!chip.active || !mark.contains(mark.mapFromItem(parent, point.position))) chip.toggle()
                }
            }
            activeFocusOnTab: true
            Keys.onReturnPressed: chip.toggle()
            Keys.onEnterPressed: chip.toggle()
            Keys.onSpacePressed: chip.toggle()
            Keys.onDeletePressed: if (chip.active) chip.cleared()
            FocusRing { visible: parent.activeFocus }
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: chip.accessibleName + ": " + chip.label
            Accessible.onPressAction: chip.toggle()
        }
    }

    // A 40 px choice with an optional leading icon, its label and a check when selected.
    component OptionRow: Rectangle {
        id: option
        property string label
        property bool selected: false
        property string iconName
        property string fileName
        signal chosen()
        height: 40
        color: optionHover.hovered || activeFocus ? "#0A000000" : "transparent"
        Item {
            id: leading
            visible: option.iconName !== "" || option.fileName !== ""
            x: 12
            width: 28
            height: parent.height
            AppIcon { anchors.centerIn: parent; visible: option.iconName !== ""; name: option.iconName; size: 20; color: Theme.textSecondary }
            FileTypeIcon { anchors.centerIn: parent; visible: option.fileName !== ""; fileName: option.fileName; size: 22 }
        }
        Text {
            anchors.left: leading.visible ? leading.right : parent.left
            anchors.leftMargin: leading.visible ? 6 : 14
            anchors.right: check.left
            anchors.verticalCenter: parent.verticalCenter
            text: option.label
            elide: Text.ElideRight
            maximumLineCount: 1
            color: option.selected ? Theme.primary : Theme.text
            font.pointSize: 13.5 * 0.75
            font.weight: option.selected ? Font.DemiBold : Font.Normal
        }
        AppIcon {
            id: check
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: option.selected
            name: "check"
            size: 18
            color: Theme.primary
        }
        HoverHandler { id: optionHover; cursorShape: Qt.PointingHandCursor }
        // The whole tap is the choice's: the list below the pop-over never sees it.
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: option.chosen() }
        activeFocusOnTab: true
        Keys.onReturnPressed: chosen()
        Keys.onEnterPressed: chosen()
        Keys.onSpacePressed: chosen()
        Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus()
        Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus()
        Accessible.role: Accessible.RadioButton
        Accessible.name: label
        Accessible.checked: selected
        Accessible.onPressAction: chosen()
    }

    // The members to filter by: a search field over the current user ("Bạn") and the others.
    component SenderPicker: Item {
        id: picker
        property var members: []
        property string currentId
        signal chosen(string userId)
        readonly property string me: AppContext.session.userId
        function shownName(m) { return m.userId === me ? "Bạn" : m.displayName }
        readonly property var ordered: {
            const mine = members.filter(function(m) { return m.userId === picker.me })
            const others = members.filter(function(m) { return m.userId !== picker.me })
            return mine.concat(others)
        }
        readonly property var shown: ordered.filter(function(m) {
            return search.text === "" || UiText.matches(picker.shownName(m), search.text)
                   || UiText.matches(m.displayName, search.text)
        })
        TextField {
            id: search
            x: 10; y: 10
            width: parent.width - 20
            height: 34
            placeholderText: "Tìm kiếm"
            Accessible.name: "Tìm người gửi"
            Component.onCompleted: forceActiveFocus()
            Keys.onDownPressed: list.forceActiveFocus()
            background: Rectangle { radius: 8; color: Theme.background }
        }
        ListView {
            id: list
            objectName: "librarySenderList"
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
            Accessible.name: "Thành viên"
            Keys.onReturnPressed: if (currentIndex >= 0) picker.chosen(picker.shown[currentIndex].userId)
            delegate: Rectangle {
                id: memberRow
                required property var modelData
                required property int index
                width: ListView.view.width
                height: 40
                color: rowHover.hovered || (ListView.isCurrentItem && ListView.view.activeFocus) ? "#0A000000" : "transparent"
                UserAvatar {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 13
                    imageUrl: memberRow.modelData.avatarUrl
                    name: memberRow.modelData.displayName
                }
                Text {
                    x: 50
                    width: parent.width - 90
                    anchors.verticalCenter: parent.verticalCenter
                    text: picker.shownName(memberRow.modelData)
                    elide: Text.ElideRight
                    color: Theme.text
                    font.pointSize: 13.5 * 0.75
                }
                AppIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: memberRow.modelData.userId === picker.currentId
                    name: "check"; size: 18; color: Theme.primary
                }
                HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
                TapHandler {
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: picker.chosen(memberRow.modelData.userId)
                }
                Accessible.role: Accessible.ListItem
                Accessible.name: picker.shownName(memberRow.modelData)
                Accessible.selected: memberRow.modelData.userId === picker.currentId
                Accessible.onPressAction: picker.chosen(memberRow.modelData.userId)
            }
        }
    }
}
