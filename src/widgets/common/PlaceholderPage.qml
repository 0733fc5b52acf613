import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// Stands in for a screen that a later piece of work builds; it says so on screen.
RoutePage {
    id: page
    property string heading
    property string note: "Màn hình này đang được xây dựng."

    Column {
        anchors.centerIn: parent
        spacing: 12
        width: Math.min(parent.width - 48, 420)
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "construction"
            size: 48
            color: Theme.hint
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: page.heading
            color: Theme.text
            font.family: Theme.titleFontFamily
            font.pixelSize: 26
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: page.note
            color: Theme.textSecondary
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }
}
