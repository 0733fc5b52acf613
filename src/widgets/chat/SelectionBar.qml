import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The bar of a multi-selection: the count, the action pills (right-aligned, scrolling sideways
// when they do not fit) and "Hủy". Actions: { icon, label, action, enabled, reason, danger }.
Rectangle {
    id: bar
    property int count: 0
    property var actions: []
    signal cancelRequested()
    implicitHeight: 52
    color: Theme.surface
    Rectangle { width: parent.width; height: 1; color: Theme.outline }

    Row {
        id: lead
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(24, countText.implicitWidth + 12)
            height: 24
            radius: 12
            color: Theme.primary
            Text {
                id: countText
                objectName: "selectionCount"
                anchors.centerIn: parent
                text: bar.count
                color: "white"
                font.pixelSize: 12
                font.bold: true
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Đã chọn"
            color: Theme.text
            font.pixelSize: 14
        }
    }

    Flickable {
        id: strip
        anchors.left: lead.right
        anchors.leftMargin: 12
        anchors.right: cancel.left
        anchors.rightMargin: 8
        height: parent.height
        contentWidth: pills.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: pills
            x: Math.max(0, strip.width - width)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Repeater {
                model: bar.actions
                delegate: Rectangle {
                    id: pill
                    required property var modelData
                    objectName: "selectionAction"
                    readonly property bool enabledNow: modelData.enabled !== false
                    readonly property color tint: modelData.danger ? Theme.danger : Theme.text
                    width: pillRow.implicitWidth + 24
                    height: 32
                    radius: 16
                    opacity: enabledNow ? 1 : 0.45
                    color: modelData.danger ? "#FEF2F2" : (pillHover.hovered && enabledNow ? "#E2E8F0" : "#F1F5F9")
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 6
                        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: pill.modelData.icon; size: 16; color: pill.tint }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: pill.modelData.label
                            color: pill.tint
                            font.pixelSize: 13
                        }
                    }
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    Accessible.description: modelData.reason || ""
                    Keys.onPressed: (event) => {
                        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space) return
                        event.accepted = true
                        if (pill.enabledNow) pill.modelData.action()
                    }
                    FocusRing { radius: parent.radius; visible: pill.activeFocus }
                    HoverHandler { id: pillHover; cursorShape: pill.enabledNow ? Qt.PointingHandCursor : Qt.ArrowCursor }
                    TapHandler { enabled: pill.enabledNow; onTapped: pill.modelData.action() }
                    ToolTip.visible: !enabledNow && !!modelData.reason && (pillHover.hovered || activeFocus)
                    ToolTip.delay: Theme.tooltipDelay
                    ToolTip.text: modelData.reason || ""
                }
            }
        }
    }

    Rectangle {
        id: cancel
        objectName: "selectionCancel"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: cancelText.implicitWidth + 24
        height: 32
        radius: 16
        color: cancelHover.hovered ? "#E2E8F0" : "transparent"
        border.color: Theme.outline
        Text { id: cancelText; anchors.centerIn: parent; text: "Hủy"; color: Theme.text; font.pixelSize: 13 }
        HoverHandler { id: cancelHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: bar.cancelRequested() }
    }
}
