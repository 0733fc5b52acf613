import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// A rounded text field with a leading icon and an optional trailing control.
TextField {
    id: field
    property string iconName
    property Item trailing: null

    implicitHeight: 50
    leftPadding: 46
    rightPadding: trailing ? 48 : 14
    font.pixelSize: 15
    color: Theme.text
    placeholderTextColor: Theme.hint
    selectByMouse: true

    background: Rectangle {
        radius: 12
        color: "white"
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? Theme.primary : Theme.outline
    }

    AppIcon {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: field.iconName
        size: 20
        color: field.activeFocus ? Theme.primary : Theme.textSecondary
    }

    onTrailingChanged: if (trailing) {
        trailing.parent = field
        trailing.anchors.right = field.right
        trailing.anchors.rightMargin = 6
        trailing.anchors.verticalCenter = field.verticalCenter
    }
}
