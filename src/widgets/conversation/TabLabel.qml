import QtQuick
import KorviChat

// A tab caption with its unread badge ("99+" above 99).
Row {
    property string text
    property int count: 0
    property bool highlighted: false
    readonly property bool showsBadge: count > 0
    readonly property string badgeText: count > 99 ? "99+" : String(count)
    spacing: 6

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: parent.text
        color: parent.highlighted ? Theme.primary : Theme.text
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        visible: parent.showsBadge
        height: 18
        width: Math.max(20, label.implicitWidth + 10)
        radius: 10
        color: Theme.primary
        Text {
            id: label
            anchors.centerIn: parent
            text: parent.parent.badgeText
            color: "#FFFFFF"
            font.pixelSize: 11
            font.bold: true
        }
    }
}
