import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KorviChat

// The storage filters: search, categories, upload date, tags, the trash entry and the usage.
Item {
    id: panel
    property bool showSearch: true
    ViewModelRef { id: storageRef; kind: "StorageVM" }
    ViewModelRef { id: overviewRef; kind: "StorageOverviewVM" }
    readonly property var vm: storageRef.vm
    readonly property var overview: overviewRef.vm

    readonly property var categories: [
        { label: "Tất cả", icon: "rail_storage", types: [] },
        { label: "Ghi chú", icon: "article", types: ["note"] },
        { label: "Ảnh", icon: "image", types: ["image"] },
        { label: "Video", icon: "movie", types: ["video"] },
        { label: "Tài liệu", icon: "description", types: ["pdf", "word", "excel", "powerPoint"] },
        { label: "Âm thanh", icon: "audiotrack", types: ["audio"] },
        { label: "File nén", icon: "folder_zip", types: ["archive"] },
        { label: "Link", icon: "link", types: ["link"] },
        { label: "Khác", icon: "insert_drive_file", types: ["other"] }
    ]
    function sameSet(a, b) {
        if (a.length !== b.length) return false
        return a.every(function(x) { return b.indexOf(x) >= 0 })
    }
    function today() {
        const d = new Date()
        return new Date(d.getFullYear(), d.getMonth(), d.getDate())
    }
    function daysBack(n) {
        const t = today()
        return new Date(t.getFullYear(), t.getMonth(), t.getDate() - n)
    }
    function monthsBack(n) {
        const t = today()
        return new Date(t.getFullYear(), t.getMonth() - n, t.getDate())
    }
    readonly property var presets: ["Hôm nay", "7 ngày trước", "30 ngày trước", "3 tháng trước"]
    function presetStart(label) {
        switch (label) {
        case "Hôm nay": return today()
        case "7 ngày trước": return daysBack(6)
        case "30 ngày trước": return daysBack(29)
        default: return monthsBack(3)
        }
    }
    readonly property bool customRange: !!vm && vm.dateLabel !== "" && presets.indexOf(vm.dateLabel) < 0
    function clearAll() {
        searchField.text = ""
        if (vm) vm.clearConditions()
    }

    DialogLoader {
        id: rangeDialog
        source: "StorageDateRangeDialog.qml"
        Connections {
            target: rangeDialog.item
            function onChosen(first, last, label) {
                if (!panel.vm) return
                const end = new Date(last.getFullYear(), last.getMonth(), last.getDate() + 1)
                panel.vm.setDates(first, end, label)
            }
        }
    }

    TextField {
        id: searchField
        objectName: "storageSearch"
        visible: panel.showSearch
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        height: visible ? 36 : 0
        leftPadding: 34
        placeholderText: "Tìm ghi chú, tên file, tag..."
        Accessible.name: "Tìm trong kho"
        text: panel.vm ? panel.vm.query : ""
        onTextEdited: if (panel.vm) panel.vm.search(text)
        background: Rectangle { radius: 8; color: Theme.background; border.color: searchField.activeFocus ? Theme.primary : "transparent" }
        AppIcon {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "search"; size: 18; color: Theme.textSecondary
        }
    }

    Flickable {
        id: scroller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: searchField.bottom
        anchors.topMargin: 8
        anchors.bottom: bottomPart.top
        contentHeight: body.implicitHeight + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: body
            x: 12
            width: scroller.width - 24
            spacing: 6

            Item {
                width: parent.width
                height: 24
                SectionLabel { anchors.verticalCenter: parent.verticalCenter; text: "PHÂN LOẠI" }
                Text {
                    id: clearButton
                    objectName: "clearFilters"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !!panel.vm && panel.vm.hasConditions
                    text: "Bỏ lọc"
                    color: Theme.primary
                    font.pointSize: 12 * 0.75 * Theme.textScale
                    font.weight: Font.DemiBold
                    activeFocusOnTab: visible
                    Accessible.role: Accessible.Button
                    Accessible.name: "Bỏ lọc"
                    Keys.onReturnPressed: panel.clearAll()
                    Keys.onSpacePressed: panel.clearAll()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: panel.clearAll() }
                    FocusRing { visible: clearButton.activeFocus }
                }
            }
            Repeater {
                model: panel.categories
                delegate: OptionRow {
                    required property var modelData
                    width: body.width
                    label: modelData.label
                    iconName: modelData.icon
                    selected: !!panel.vm && panel.sameSet(panel.vm.types, modelData.types)
                    onActivated: if (panel.vm) panel.vm.setTypes(modelData.types)
                }
            }

            Item { width: 1; height: 6 }
            SectionLabel { text: "NGÀY TẢI LÊN" }
            Flow {
                width: parent.width
                spacing: 6
                ChoiceChip {
                    label: "Tất cả"
                    selected: !!panel.vm && panel.vm.dateLabel === ""
                    onActivated: if (panel.vm) panel.vm.setDates(null, null, "")
                }
                Repeater {
                    model: panel.presets
                    delegate: ChoiceChip {
                        required property string modelData
                        label: modelData
                        selected: !!panel.vm && panel.vm.dateLabel === modelData
                        onActivated: if (panel.vm) panel.vm.setDates(panel.presetStart(modelData), null, modelData)
                    }
                }
                ChoiceChip {
                    objectName: "customDates"
                    label: panel.customRange ? panel.vm.dateLabel : "Chọn ngày..."
                    selected: panel.customRange
                    onActivated: rangeDialog.show()
                }
            }

            Item { width: 1; height: 6 }
            SectionLabel { text: "TAG" }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: panel.overview ? panel.overview.tags : []
                    delegate: StorageTagChip {
                        required property var modelData
                        name: modelData.name
                        count: modelData.count
                        selected: !!panel.vm && panel.vm.tags.indexOf(modelData.name) >= 0
                        tapAction: function() { if (panel.vm) panel.vm.toggleTag(modelData.name) }
                    }
                }
                Text {
                    visible: !panel.overview || panel.overview.tags.length === 0
                    text: "Chưa có tag"
                    color: Theme.textSecondary
                    font.pointSize: 12 * 0.75 * Theme.textScale
                }
            }
        }
    }

    Column {
        id: bottomPart
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Rectangle { width: parent.width; height: 1; color: Theme.outline }
        OptionRow {
            objectName: "trashEntry"
            x: 12
            width: parent.width - 24
            label: "Thùng rác"
            iconName: "delete_outline"
            tint: Theme.danger
            selected: !!panel.vm && panel.vm.trash
            onActivated: if (panel.vm) panel.vm.setTrashShown(true)
        }
        Item {
            width: parent.width
            height: 52
            readonly property real quota: panel.overview ? panel.overview.quotaBytes : 0
            readonly property real used: panel.overview ? panel.overview.usedBytes : 0
            readonly property real fraction: quota > 0 ? Math.max(0, Math.min(1, used / quota)) : 0
            Accessible.role: Accessible.ProgressBar
            Accessible.name: usageText.text
            Text {
                id: usageText
                objectName: "storageUsage"
                x: 16
                y: 8
                text: parent.quota > 0
                      ? "Đã dùng " + UiText.fileSize(parent.used) + " / " + UiText.fileSize(parent.quota)
                      : "Đang tính dung lượng..."
                color: Theme.textSecondary
                font.pointSize: 12 * 0.75 * Theme.textScale
            }
            Rectangle {
                x: 16
                anchors.top: usageText.bottom
                anchors.topMargin: 6
                width: parent.width - 32
                height: 4
                radius: 2
                color: Theme.outline
                Rectangle {
                    width: parent.width * parent.parent.fraction
                    height: parent.height
                    radius: 2
                    color: parent.parent.fraction > 0.9 ? Theme.danger : Theme.primary
                }
            }
        }
    }

    component SectionLabel: Text {
        font.pointSize: 11 * 0.75 * Theme.textScale
        font.bold: true
        font.letterSpacing: 0.8
        color: Theme.textSecondary
    }
    component OptionRow: Rectangle {
        id: option
        property string label
        property string iconName
        property bool selected: false
        property color tint: Theme.text
        signal activated()
        height: 36
        radius: 8
        color: selected ? "#E8F1FD" : hover.hovered ? Theme.background : "transparent"
        activeFocusOnTab: true
        Accessible.role: Accessible.RadioButton
        Accessible.name: label
        Accessible.checkable: true
        Accessible.checked: selected
        Keys.onReturnPressed: activated()
        Keys.onEnterPressed: activated()
        Keys.onSpacePressed: activated()
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: option.iconName; size: 18
                color: option.selected ? Theme.primary : option.tint === Theme.text ? Theme.textSecondary : option.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: option.label
                color: option.selected ? Theme.primary : option.tint
                font.weight: option.selected ? Font.DemiBold : Font.Normal
                font.pointSize: 13 * 0.75 * Theme.textScale
            }
        }
        HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: option.activated() }
        FocusRing { visible: option.activeFocus }
    }
    component ChoiceChip: Rectangle {
        id: choice
        property string label
        property bool selected: false
        signal activated()
        implicitWidth: choiceText.implicitWidth + 20
        implicitHeight: 28
        radius: 14
        color: selected ? "#E8F1FD" : "#EEF1F4"
        activeFocusOnTab: true
        Accessible.role: Accessible.RadioButton
        Accessible.name: label
        Accessible.checkable: true
        Accessible.checked: selected
        Keys.onReturnPressed: activated()
        Keys.onEnterPressed: activated()
        Keys.onSpacePressed: activated()
        Text {
            id: choiceText
            anchors.centerIn: parent
            text: choice.label
            color: choice.selected ? Theme.primary : Theme.text
            font.weight: choice.selected ? Font.DemiBold : Font.Normal
            font.pointSize: 12.5 * 0.75 * Theme.textScale
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: choice.activated() }
        FocusRing { visible: choice.activeFocus }
    }
}
