import QtQuick
import KorviChat

// A selectable person or conversation row of the pickers.
Item {
    id: row
    property string title
    property string avatarUrl
    property string subtitle
    property bool online: false
    property bool selected: false
    property bool showCheck: false
    property var tapAction: null
    // The keyboard's place in the list.
    property bool current: false

    implicitHeight: 56
    implicitWidth: 300

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        Rectangle {
            visible: row.showCheck
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18; radius: 9
            border.width: 1.5
            border.color: row.selected ? Theme.primary : "#CBD5E1"
            color: row.selected ? Theme.primary : "transparent"
            Behavior on color { ColorAnimation { duration: 120 } }
            AppIcon {
                anchors.centerIn: parent
                visible: row.selected
                name: "check"; size: 14; color: "#FFFFFF"
            }
        }
        Item { visible: row.showCheck; width: 14; height: 1 }
        UserAvatar {
            anchors.verticalCenter: parent.verticalCenter
            radius: 18
            imageUrl: row.avatarUrl
            name: row.title
            online: row.online
        }
        Item { width: 12; height: 1 }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - x - 24
            spacing: 2
            Text {
                width: parent.width
                text: row.title
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                width: parent.width
                visible: row.subtitle !== ""
                text: row.subtitle
                font.pixelSize: 12
                color: Theme.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    FocusRing { visible: row.current; inset: 1 }
    Accessible.role: showCheck ? Accessible.CheckBox : Accessible.Button
    Accessible.name: subtitle !== "" ? title + ", " + subtitle : title
    Accessible.checkable: showCheck
    Accessible.checked: selected
    Accessible.onPressAction: if (tapAction) tapAction()
    HoverHandler { enabled: row.tapAction !== null; cursorShape: Qt.PointingHandCursor }
    TapHandler { enabled: row.tapAction !== null; onTapped: row.tapAction() }
}
