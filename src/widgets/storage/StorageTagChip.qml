import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// "#name" in a rounded chip, with an optional count, a remove button and a tap action. The
// add style marks a suggestion to add.
Rectangle {
    id: chip
    property string name
    property var count: null
    property bool selected: false
    property bool addStyle: false
    property var tapAction: null
    property var removeAction: null

    readonly property color ink: selected ? "white" : addStyle ? Theme.text : Theme.primary
    implicitHeight: 26
    implicitWidth: row.implicitWidth + 16
    radius: 6
    color: selected ? Theme.primary : addStyle ? "#F5F6F8" : "#E8F1FD"
    border.width: addStyle ? 1 : 0
    border.color: Theme.outline
    activeFocusOnTab: tapAction !== null
    Accessible.role: tapAction !== null ? Accessible.Button : Accessible.StaticText
    Accessible.name: (addStyle ? "Thêm tag " : "Tag ") + name
                     + (count !== null && count !== undefined ? ", " + count + " mục" : "")
    Accessible.checkable: tapAction !== null && !addStyle
    Accessible.checked: selected
    Keys.onReturnPressed: if (tapAction) tapAction()
    Keys.onEnterPressed: if (tapAction) tapAction()
    Keys.onSpacePressed: if (tapAction) tapAction()
    Keys.onDeletePressed: if (removeAction) removeAction()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 2
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.addStyle
            name: "add"; size: 14; color: chip.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "#"
            font.bold: true
            font.pointSize: 12 * 0.75 * Theme.textScale
            color: chip.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.name
            font.pointSize: 12 * 0.75 * Theme.textScale
            font.weight: Font.DemiBold
            color: chip.ink
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.count !== null && chip.count !== undefined
            width: countText.implicitWidth + 10
            height: 16
            radius: 8
            color: chip.selected ? Qt.rgba(1, 1, 1, 0.25) : Qt.rgba(0, 0, 0, 0.06)
            Text {
                id: countText
                anchors.centerIn: parent
                text: chip.count !== null && chip.count !== undefined ? String(chip.count) : ""
                font.pointSize: 10.5 * 0.75 * Theme.textScale
                color: chip.ink
            }
        }
        Item { width: 2; height: 1; visible: chip.removeAction !== null }
        Rectangle {
            id: removeButton
            objectName: "tagRemove"
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.removeAction !== null
            width: 18
            height: 18
            radius: 9
            color: !removeHover.hovered ? "transparent"
                   : chip.selected ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(0.106, 0.447, 0.91, 0.18)
            Behavior on color { ColorAnimation { duration: 100 } }
            Accessible.role: Accessible.Button
            Accessible.name: "Bỏ tag " + chip.name
            AppIcon {
                anchors.centerIn: parent
                name: "close"; size: 14
                color: chip.selected ? "white" : removeHover.hovered ? "#1B72E8" : "#1557A0"
            }
            HoverHandler { id: removeHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: if (chip.removeAction) chip.removeAction() }
            ToolTip.visible: removeHover.hovered
            ToolTip.text: "Bỏ tag"
            ToolTip.delay: 500
        }
    }
    HoverHandler {
        enabled: chip.tapAction !== null
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: chip.tapAction !== null
        onTapped: chip.tapAction()
    }
    FocusRing { visible: chip.activeFocus }
}
