import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// A quick action of the information panel: an icon in a circle above a label of one or two
// lines; the whole tile runs the action.
Item {
    id: tile
    property string iconName
    property string label   // "\n" separates the two lines
    property string tooltip
    property bool danger: false
    signal activated()

    readonly property bool lit: hover.hovered || activeFocus
    implicitWidth: 64
    implicitHeight: column.implicitHeight + 8

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        spacing: 6
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36; height: 36; radius: 18
            color: tile.lit ? (tile.danger ? "#FDECEC" : "#E3EEFD") : "#F1F3F6"
            Behavior on color { ColorAnimation { duration: 120 } }
            AppIcon {
                anchors.centerIn: parent
                name: tile.iconName
                size: 18
                color: tile.danger ? Theme.danger : tile.lit ? Theme.primary : Theme.text
                Behavior on color { ColorAnimation { duration: 120 } }
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: tile.width
            text: tile.label
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 2
            font.pointSize: 11.5 * 0.75
            color: tile.danger ? Theme.danger : tile.lit ? Theme.text : Theme.textSecondary
            Behavior on color { ColorAnimation { duration: 120 } }
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: tile.activated() }
    activeFocusOnTab: true
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Keys.onSpacePressed: activated()
    FocusRing { visible: tile.activeFocus }
    Accessible.role: Accessible.Button
    Accessible.name: tile.label.replace("\n", " ")
    Accessible.description: tile.tooltip
    Accessible.onPressAction: activated()
    ToolTip.visible: tooltip !== "" && lit
    ToolTip.delay: Theme.tooltipDelay
    ToolTip.text: tooltip
}
