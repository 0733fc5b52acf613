import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// One settings row: a tinted icon square, the title and an optional subtitle, and at the end a
// switch (`hasSwitch`) or, for rows that lead somewhere, a chevron. The whole row is the control.
AbstractButton {
    id: tile
    property string iconName
    property color tint: Theme.primary
    property string subtitle
    property color titleColor: Theme.text
    property bool hasSwitch: false
    property bool switchOn: false
    property bool chevron: false
    property bool busy: false
    property bool divider: true  // a line above, except on a group's first row

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(56, texts.implicitHeight + 20)
    hoverEnabled: true
    enabled: !busy
    Accessible.role: hasSwitch ? Accessible.CheckBox : Accessible.Button
    Accessible.name: text
    Accessible.description: subtitle
    Accessible.checkable: hasSwitch
    Accessible.checked: switchOn
    Keys.onReturnPressed: tile.clicked()
    Keys.onEnterPressed: tile.clicked()

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        color: tile.pressed ? Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, 0.10)
             : tile.hovered ? Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, 0.05) : "transparent"
        Rectangle {
            visible: tile.divider
            x: 52
            width: parent.width - 52
            height: 1
            color: Theme.outline
        }
        FocusRing { visible: tile.visualFocus; inset: 1; radius: 8 }
    }

    contentItem: Item {
        Rectangle {
            id: square
            anchors.verticalCenter: parent.verticalCenter
            x: 2
            width: 28
            height: 28
            radius: 7
            color: Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, 0.12)
            AppIcon {
                anchors.centerIn: parent
                name: tile.iconName
                size: 16
                color: tile.tint
            }
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: square.right
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 8
            spacing: 2
            Text {
                width: parent.width
                text: tile.text
                elide: Text.ElideRight
                font.pointSize: 13.5 * 0.75
                font.weight: Font.DemiBold
                color: tile.titleColor
            }
            Text {
                visible: tile.subtitle !== ""
                width: parent.width
                text: tile.subtitle
                elide: Text.ElideRight
                font.pointSize: 12 * 0.75
                color: Theme.textSecondary
            }
        }
        Item {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: tile.hasSwitch ? 44 : (tile.chevron || tile.busy ? 20 : 0)
            height: 24
            // The switch follows the row: the row is the one control a click or a key reaches.
            Switch {
                visible: tile.hasSwitch && !tile.busy
                anchors.centerIn: parent
                checked: tile.switchOn
                scale: 24 / Math.max(1, implicitHeight)
                focusPolicy: Qt.NoFocus
                palette.dark: Theme.primary
                Accessible.ignored: true
                onToggled: { checked = Qt.binding(function() { return tile.switchOn }); tile.clicked() }
            }
            AppIcon {
                visible: tile.chevron && !tile.busy
                anchors.centerIn: parent
                name: "chevron_right"
                size: 18
                color: Theme.hint
            }
            BusyIndicator {
                visible: tile.busy
                running: tile.busy
                anchors.centerIn: parent
                width: 20
                height: 20
            }
        }
    }
    leftPadding: 12
    rightPadding: 12
}
