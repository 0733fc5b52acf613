import QtQuick
import KorviChat

// Stands in for the composer while the group is locked.
Rectangle {
    implicitHeight: 52
    color: Theme.surface
    Rectangle { width: parent.width; height: 1; color: Theme.outline }
    Row {
        anchors.centerIn: parent
        spacing: 8
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "lock"; size: 18; color: Theme.textSecondary }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Nhóm đã khoá"
            color: Theme.textSecondary
            font.pixelSize: 14
        }
    }
}
