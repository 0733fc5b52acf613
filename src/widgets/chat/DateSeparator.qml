import QtQuick
import KorviChat

// The day chip above the first message of a day.
Item {
    id: separator
    property var sentAt
    implicitHeight: 36
    implicitWidth: chip.width

    Rectangle {
        id: chip
        anchors.centerIn: parent
        width: label.implicitWidth + 20
        height: 22
        radius: 11
        color: "#D5DAE1"
        Text {
            id: label
            objectName: "dayLabel"
            anchors.centerIn: parent
            text: separator.sentAt ? UiText.dayLabelOf(separator.sentAt) : ""
            color: "#475569"
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
}
