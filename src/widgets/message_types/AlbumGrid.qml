import QtQuick
import KorviChat

// The tiles of an album: 2 columns for 2 or 4 pictures, else 3; at most 9 tiles, the last one
// counting the rest. A short last row shares the whole width.
Item {
    id: grid
    property var message
    property real gridWidth: 300
    signal tileClicked(var narrowed)

    readonly property var attachments: message ? message.attachments : []
    readonly property int count: attachments.length
    readonly property int columns: count === 2 || count === 4 ? 2 : 3
    readonly property int shown: Math.min(9, count)
    readonly property int hidden: count - shown
    readonly property real tile: (gridWidth - 2 * (columns - 1)) / columns
    readonly property int rows: Math.ceil(shown / columns)

    implicitWidth: gridWidth
    implicitHeight: rows * tile + (rows - 1) * 2

    // The tile rectangles, row by row; the last row may hold fewer, wider tiles.
    function tileRect(i) {
        const row = Math.floor(i / columns)
        const inRow = row === rows - 1 ? shown - row * columns : columns
        const w = (gridWidth - 2 * (inRow - 1)) / inRow
        return Qt.rect((i % columns) * (w + 2), row * (tile + 2), w, tile)
    }

    Repeater {
        model: grid.shown
        delegate: Item {
            id: tileItem
            required property int index
            readonly property rect r: grid.tileRect(index)
            readonly property var narrowed: UiText.withAttachment(grid.message, grid.attachments[index])
            x: r.x
            y: r.y
            width: r.width
            height: r.height
            LibraryThumbnail {
                anchors.fill: parent
                message: tileItem.narrowed
            }
            Rectangle {
                objectName: "moreTile"
                visible: grid.hidden > 0 && tileItem.index === grid.shown - 1
                anchors.fill: parent
                color: "#80000000"
                Text {
                    anchors.centerIn: parent
                    text: "+" + grid.hidden
                    color: "white"
                    font.bold: true
                    font.pixelSize: 26
                }
            }
            TapHandler { onTapped: grid.tileClicked(tileItem.narrowed) }
        }
    }
}
