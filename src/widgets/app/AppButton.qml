import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The filled, outlined and elevated buttons of dialogs and placeholders (stadium shape).
AbstractButton {
    id: button
    property bool outlined: false
    property bool elevated: false
    property color fill: Theme.primary
    property string iconName
    property int fontPx: 14

    readonly property color foreground: outlined || elevated ? Theme.primary : "white"

    implicitHeight: 40
    implicitWidth: row.implicitWidth + 40
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { radius: height / 2; visible: button.visualFocus }

    background: Item {
        Rectangle { // the shadow of an elevated button
            visible: button.elevated
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -2
            radius: height / 2
            color: "#26000000"
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: button.outlined ? "transparent"
                 : button.elevated ? Theme.surface : button.fill
            border.width: button.outlined ? 1 : 0
            border.color: Theme.outline
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: button.outlined || button.elevated ? Theme.primary : "white"
                opacity: button.pressed ? 0.14 : button.hovered ? 0.08 : 0
            }
        }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            AppIcon {
                visible: button.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 18
                color: button.foreground
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                color: button.foreground
                font.pointSize: button.fontPx * 0.75
                font.weight: Font.DemiBold
            }
        }
    }
}
