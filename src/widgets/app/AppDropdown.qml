import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// A drop-down field whose list opens below it in the window overlay. It never changes `value`
// itself: the owner gets `selected(item)` and sets the new value.
Item {
    id: field
    property var value: null
    property var items: []
    property var labelOf: function(item) { return item === null || item === undefined ? "" : String(item) }
    // Equality of two items (the current value against the list).
    property var sameItem: function(a, b) { return a === b }
    property string iconName
    readonly property bool open: list.opened || list.visible
    readonly property bool hovered: hover.hovered
    readonly property string label: value === null || value === undefined ? "" : labelOf(value)
    // For tests: the list panel's rectangle in overlay coordinates, captured at opening.
    property rect panelRect: Qt.rect(0, 0, 0, 0)
    readonly property alias listPopup: list

    signal selected(var item)

    implicitWidth: 220
    implicitHeight: 40

    function toggle() { if (open) close(); else openList() }
    function openList() {
        const overlay = T.Overlay.overlay
        if (!overlay) return
        const p = field.mapToItem(overlay, 0, 0)
        panelRect = Qt.rect(p.x, p.y + field.height + 4, field.width,
                            Math.min(320, listHeight(items.length)))
        list.open()
    }
    function close() { if (list.visible) list.close() }
    // Rows of 36 px, 2 px apart, inside 4 px of padding; scrolls beyond 320 px.
    function listHeight(n) { return n > 0 ? n * 36 + (n - 1) * 2 + 8 : 8 }
    function choose(item) {
        field.selected(item)
        close()
    }

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: field.toggle() }

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 12
        color: field.hovered && !field.open ? "#F1F4F8" : Theme.surface
        border.width: field.open ? 1.5 : 1
        border.color: field.open || field.hovered ? Theme.primary : Theme.outline
        Behavior on color { ColorAnimation { duration: 100 } }
        Behavior on border.color { ColorAnimation { duration: 100 } }

        Row {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 12
            anchors.rightMargin: 10
            spacing: 8
            AppIcon {
                id: lead
                visible: field.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: field.iconName
                size: 20
                color: Theme.textSecondary
            }
            Text {
                objectName: "valueLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - arrow.width - (lead.visible ? lead.width + 16 : 8)
                text: field.label
                color: Theme.text
                font.pointSize: 14 * 0.75
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppIcon {
                id: arrow
                anchors.verticalCenter: parent.verticalCenter
                name: "expand_more"
                size: 20
                color: field.open || field.hovered ? Theme.primary : Theme.textSecondary
                rotation: field.open ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 100 } }
            }
        }
    }

    Popup {
        id: list
        parent: T.Overlay.overlay
        x: field.panelRect.x
        y: field.panelRect.y
        width: field.panelRect.width
        height: field.panelRect.height
        padding: 4
        modal: true
        dim: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        background: Rectangle {
            radius: 10
            color: Theme.surface
            border.color: Theme.outline
            Rectangle {
                z: -1
                anchors.fill: parent
                anchors.topMargin: 2
                anchors.bottomMargin: -3
                radius: parent.radius
                color: "#1A000000"
            }
        }
        contentItem: ListView {
            id: listView
            objectName: "dropdownList"
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: field.items
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                readonly property bool current: field.value !== null && field.value !== undefined
                                                && field.sameItem(field.value, modelData)
                width: ListView.view.width
                height: 36
                radius: 6
                color: current ? "#E3EEFD" : rowHover.hovered ? "#F1F4F8" : "transparent"
                HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: field.choose(row.modelData) }
                Text {
                    anchors.left: parent.left
                    anchors.right: check.left
                    anchors.leftMargin: 10
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: field.labelOf(row.modelData)
                    color: row.current ? Theme.primary : Theme.text
                    font.pointSize: 14 * 0.75
                    font.weight: row.current ? Font.DemiBold : Font.Normal
                    elide: Text.ElideRight
                }
                AppIcon {
                    id: check
                    visible: row.current
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check"
                    size: 18
                    color: Theme.primary
                }
            }
        }
    }
}
