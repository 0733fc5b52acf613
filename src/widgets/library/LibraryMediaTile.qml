import QtQuick
import KorviChat

// A square picture or video of the library: its thumbnail, a blue veil when selected and the
// selection mark while selecting.
Item {
    id: tile
    property var item
    property bool selecting: false
    property bool selected: false
    property int cornerRadius: 6

    LibraryThumbnail {
        anchors.fill: parent
        message: tile.item ? tile.item.message : null
        cornerRadius: tile.cornerRadius
    }
    Rectangle {
        anchors.fill: parent
        radius: tile.cornerRadius
        visible: tile.selected
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0x33 / 255)
    }
    LibraryCheck {
        visible: tile.selecting
        selected: tile.selected
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
    }
}
