import QtQuick
import KorviChat

// The gallery's thumbnails: 80 px wide with 6 px gaps and 10 px margins, the current one framed
// in the accent blue and the others dimmed. It follows the pager, centring the current one.
ListView {
    id: strip
    property var items: []
    property int current: 0
    signal picked(int index)

    height: 86
    orientation: ListView.Horizontal
    spacing: 6
    leftMargin: 10
    rightMargin: 10
    clip: true
    model: items
    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.List
    Accessible.name: "Ảnh thu nhỏ"

    onCurrentChanged: follow()
    onWidthChanged: follow()
    Component.onCompleted: follow()
    function follow() {
        const target = current * 86 + 10 + 40 - width / 2
        const maxX = Math.max(0, contentWidth + leftMargin + rightMargin - width)
        contentX = Math.max(0, Math.min(target, maxX)) - leftMargin
    }

    delegate: Item {
        id: tile
        required property var modelData
        required property int index
        width: 80
        height: 86
        Accessible.role: Accessible.ListItem
        Accessible.name: "Ảnh " + (index + 1)
        LibraryThumbnail {
            anchors.fill: parent
            anchors.margins: 3
            message: tile.modelData
            cornerRadius: 4
            opacity: tile.index === strip.current ? 1 : 0.45
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: 6
            border.width: 3
            border.color: "#FF1B72E8"
            visible: tile.index === strip.current
        }
        TapHandler { onTapped: strip.picked(tile.index) }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
    // A vertical wheel scrolls the strip sideways.
    WheelHandler {
        acceptedDevices: PointerDevice.Mouse
        orientation: Qt.Vertical
        onWheel: (event) => {
            const maxX = Math.max(0, strip.contentWidth + strip.leftMargin + strip.rightMargin - strip.width)
            strip.contentX = Math.max(-strip.leftMargin,
                                      Math.min(strip.contentX - event.angleDelta.y, maxX - strip.leftMargin))
        }
    }
}
