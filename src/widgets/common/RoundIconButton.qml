import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// A round icon button that shows a light ground while hovered, with an optional tooltip (dialogs,
// chips, pickers). The desktop toolbars use HoverIconButton.
AbstractButton {
    id: button
    property string iconName
    property color iconColor: Theme.textSecondary
    property int iconSize: 20
    property string tooltip
    // Grey ground even when not hovered (the round slots of pickers).
    property bool filled: false
    property color hoverColor: "#14000000"

    implicitWidth: 36
    implicitHeight: 36
    hoverEnabled: true

    HoverHandler { cursorShape: Qt.PointingHandCursor }
    Accessible.name: tooltip
    FocusRing { radius: width / 2; visible: button.visualFocus }
    ToolTip.visible: tooltip !== "" && (hovered || visualFocus)
    ToolTip.delay: Theme.tooltipDelay
    ToolTip.text: tooltip

    background: Rectangle {
        radius: width / 2
        color: button.filled ? (button.hovered ? "#D5DBE3" : "#E8ECF1")
                             : (button.hovered || button.pressed ? button.hoverColor : "transparent")
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: button.iconName
            size: button.iconSize
            color: button.iconColor
        }
    }
}
