import QtQuick
import KorviChat

// Shown over the message area while files are dragged over the pane; it takes no pointer events.
Item {
    id: overlay
    Rectangle {
        anchors.fill: parent
        anchors.margins: 12
        radius: 16
        color: Qt.rgba(0xE8 / 255, 0xF1 / 255, 0xFD / 255, 0.9)
        border.width: 2
        border.color: Theme.primary
        Column {
            anchors.centerIn: parent
            spacing: 10
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "file_upload"
                size: 48
                color: Theme.primary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Thả file vào đây"
                color: Theme.primary
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
        }
    }
}
