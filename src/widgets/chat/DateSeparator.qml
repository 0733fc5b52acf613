import QtQuick
import KorviChat

// The day chip above the first message of a day.
Item {
    id: separator
    property var sentAt
    implicitHeight: Math.max(36, label.implicitHeight + 14)
    implicitWidth: chip.width

    Rectangle {
        id: chip
        anchors.centerIn: parent
        width: label.implicitWidth + 20
        height: label.implicitHeight + 6
        radius: height / 2
        color: "#D5DAE1"
        Text {
            id: label
            objectName: "dayLabel"
            anchors.centerIn: parent
            text: separator.sentAt ? UiText.dayLabelOf(separator.sentAt) : ""
            color: "#475569"
            font.pixelSize: Theme.px(11)
            font.weight: Font.Medium
        }
    }
}
