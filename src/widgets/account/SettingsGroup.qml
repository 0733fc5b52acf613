import QtQuick
import KorviChat

// A titled box of settings tiles; its tiles are separated by dividers that start past the icons.
Column {
    id: group
    property string title
    default property alias tiles: box.data
    spacing: 6

    Text {
        leftPadding: 4
        text: group.title
        font.pointSize: 11.5 * 0.75
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
        color: Theme.textSecondary
    }
    Rectangle {
        width: group.width
        height: box.implicitHeight
        radius: 12
        color: Theme.surface
        border.width: 1
        border.color: Theme.outline
        clip: true
        Column {
            id: box
            width: parent.width
        }
    }
}
