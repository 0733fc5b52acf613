import QtQuick
import KorviChat

// A department or division heading of the directory lists in the pickers.
Rectangle {
    id: header
    property string title
    property bool department: true

    implicitWidth: 300
    implicitHeight: label.implicitHeight
    color: department ? "#E8F0FD" : "#F1F3F6"
    Text {
        id: label
        width: parent.width
        leftPadding: 12
        rightPadding: 12
        topPadding: header.department ? 7 : 4
        bottomPadding: header.department ? 7 : 4
        text: header.title
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pointSize: (header.department ? 13 : 12) * 0.75
        font.weight: header.department ? Font.Bold : Font.DemiBold
        color: header.department ? Theme.primaryDark : Theme.textSecondary
    }
    Accessible.role: Accessible.Heading
    Accessible.name: title
}
