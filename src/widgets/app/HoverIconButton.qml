import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The desktop's small icon button: dark while hovered or active, muted otherwise; an optional
// faint square ground while hovered or active. `tappedUp` carries the pointer position in window
// coordinates (menus open there).
Item {
    id: button
    property string iconName
    property string tooltip
    property bool active: false
    property bool hoverBackground: false
    property bool compact: false
    // Buttons that only show under the pointer stay out of the Tab order.
    property bool keyboardFocusable: true
    signal clicked()
    signal tappedUp(point globalPosition)

    readonly property int iconSize: compact ? 16 : 18
    readonly property int gap: compact ? 4 : 5
    readonly property bool hovered: hover.hovered
    implicitWidth: iconSize + 2 * gap
    implicitHeight: iconSize + 2 * gap

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "#14000000"
        visible: button.hoverBackground && (button.hovered || button.active)
    }
    AppIcon {
        anchors.centerIn: parent
        name: button.iconName
        size: button.iconSize
        color: button.hovered || button.active ? "#1E293B" : "#64748B"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler {
        onTapped: (point) => {
            button.tappedUp(button.mapToGlobal(point.position.x, point.position.y))
            button.clicked()
        }
    }
    function activate() {
        button.tappedUp(button.mapToGlobal(width / 2, height / 2))
        button.clicked()
    }
    activeFocusOnTab: keyboardFocusable
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Keys.onSpacePressed: activate()
    FocusRing { visible: button.activeFocus }
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.focusable: keyboardFocusable
    Accessible.onPressAction: activate()
    ToolTip.visible: tooltip !== "" && (hovered || activeFocus)
    ToolTip.delay: Theme.tooltipDelay
    ToolTip.text: tooltip
}
