import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The pinned messages of a conversation: the first one with a title while collapsed, all of them
// (at most 240 px, scrolling) while expanded. `canUnpin` is false in a locked conversation.
Rectangle {
    id: bar
    property var messages: []
    property bool canUnpin: true
    property bool expanded: false
    signal openRequested(var message)
    signal unpinRequested(var message)

    readonly property int count: messages ? messages.length : 0
    readonly property int rowHeight: Theme.px(44)
    readonly property int rowsHeight: expanded ? Math.min(Theme.px(240), count * rowHeight) : rowHeight
    implicitHeight: count === 0 ? 0 : rowsHeight + (count > 1 ? 30 : 0) + 1
    height: implicitHeight
    clip: true
    color: Theme.surface
    Behavior on implicitHeight { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }

    function previewOf(m) {
        const body = m.imageUrl ? "Hình ảnh" : m.content
        return m.senderName + ": " + body
    }
    function openMessage(m) {
        expanded = false
        openRequested(m)
    }

    ListView {
        id: rows
        objectName: "pinnedRows"
        anchors.left: parent.left
        anchors.right: parent.right
        height: bar.rowsHeight
        interactive: bar.expanded && contentHeight > height
        model: bar.expanded ? bar.messages : (bar.count > 0 ? [bar.messages[0]] : [])
        boundsBehavior: Flickable.StopAtBounds
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            width: rows.width
            height: bar.rowHeight
            // Tab reaches each pinned message; Enter or Space opens it.
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "Tin nhắn đã ghim: " + bar.previewOf(row.modelData)
            Accessible.onPressAction: bar.openMessage(row.modelData)
            Keys.onReturnPressed: bar.openMessage(row.modelData)
            Keys.onEnterPressed: bar.openMessage(row.modelData)
            Keys.onSpacePressed: bar.openMessage(row.modelData)
            FocusRing { inset: 2; visible: row.activeFocus }
            HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
            Rectangle { anchors.fill: parent; color: rowHover.hovered ? "#F1F5F9" : "transparent" }
            TapHandler {
                onTapped: (point) => {
                    // The copy and unpin buttons' taps are theirs alone.
                    const p = row.mapToItem(buttons, point.position.x, point.position.y)
                    if (buttons.contains(p)) return
                    bar.openMessage(row.modelData)
                }
            }
            AppIcon {
                id: pinIcon
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "push_pin"
                size: 18
                color: Theme.primary
            }
            Column {
                anchors.left: pinIcon.right
                anchors.leftMargin: 10
                anchors.right: buttons.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    visible: !bar.expanded
                    text: bar.count > 1 ? "Tin nhắn đã ghim (" + bar.count + ")" : "Tin nhắn đã ghim"
                    color: Theme.primary
                    font.pixelSize: Theme.px(12)
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "pinnedPreview"
                    width: parent.width
                    text: bar.previewOf(row.modelData)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.px(13)
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                HoverIconButton {
                    objectName: "copyPinned"
                    visible: row.modelData.type === ModelEnums.MessageType.Text && row.modelData.content !== ""
                    iconName: "content_copy"
                    tooltip: "Sao chép"
                    compact: true
                    hoverBackground: true
                    onClicked: {
                        UiText.copyText(row.modelData.content)
                        AppToast.show("Đã sao chép tin nhắn")
                    }
                }
                Rectangle {
                    id: unpin
                    objectName: "unpinButton"
                    visible: bar.canUnpin
                    activeFocusOnTab: true
                    Keys.onReturnPressed: bar.unpinRequested(row.modelData)
                    Keys.onEnterPressed: bar.unpinRequested(row.modelData)
                    Keys.onSpacePressed: bar.unpinRequested(row.modelData)
                    FocusRing { radius: parent.radius + 2; visible: unpin.activeFocus }
                    width: unpinText.implicitWidth + 16
                    height: Theme.px(26)
                    radius: height / 2
                    color: unpinHover.hovered ? "#FEE2E2" : "#FEF2F2"
                    Text {
                        id: unpinText
                        anchors.centerIn: parent
                        text: "Bỏ ghim"
                        color: Theme.danger
                        font.pixelSize: Theme.px(12)
                        font.weight: Font.Medium
                    }
                    HoverHandler { id: unpinHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: bar.unpinRequested(row.modelData) }
                    Accessible.role: Accessible.Button
                    Accessible.name: unpinText.text
                    Accessible.onPressAction: bar.unpinRequested(row.modelData)
                }
            }
        }
    }

    Item {
        id: toggle
        objectName: "pinnedToggle"
        visible: bar.count > 1
        anchors.top: rows.bottom
        width: parent.width
        height: Theme.px(30)
        Row {
            anchors.centerIn: parent
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: bar.expanded ? "Thu gọn" : "Xem tất cả"
                color: Theme.primary
                font.pixelSize: Theme.px(12)
                font.weight: Font.Medium
            }
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: bar.expanded ? "keyboard_arrow_up" : "keyboard_arrow_down"
                size: 16
                color: Theme.primary
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: bar.expanded = !bar.expanded }
        activeFocusOnTab: true
        Keys.onReturnPressed: bar.expanded = !bar.expanded
        Keys.onEnterPressed: bar.expanded = !bar.expanded
        Keys.onSpacePressed: bar.expanded = !bar.expanded
        FocusRing { inset: 1; visible: toggle.activeFocus }
        Accessible.role: Accessible.Button
        Accessible.name: bar.expanded ? "Thu gọn" : "Xem tất cả"
        Accessible.onPressAction: bar.expanded = !bar.expanded
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outline }
}
