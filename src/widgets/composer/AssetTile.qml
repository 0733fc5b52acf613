import QtQuick
import QtMultimedia
import KorviChat

// One photo of the attachment panel and the gallery: its thumbnail decoded at the tile's
// thumbnail size (grey until it arrives), the choice circle with the choice number, and for a
// video its mark and duration. A tap (or Space) toggles the choice; a long press (or the Menu
// key) shows the preview for as long as it is held.
Item {
    id: tile
    property string photoId
    property url url
    property string name
    property bool isVideo: false
    property real durationMs: 0
    // A video's length, read from the file once its tile is built when the list has none.
    property real readDurationMs: 0
    readonly property real shownDurationMs: durationMs > 0 ? durationMs : readDurationMs
    // 0 when not chosen, else its place in the order of choosing (1 for the first).
    property int choiceNumber: 0
    property int thumbnailSize: 240
    readonly property alias thumbnail: thumb
    signal toggled()
    signal previewStarted()
    signal previewEnded()

    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: choiceNumber > 0
    Accessible.name: (isVideo ? "Video " : "Ảnh ") + name + (choiceNumber > 0 ? ", đã chọn thứ " + choiceNumber : "")
    Accessible.onToggleAction: tile.toggled()
    Accessible.onPressAction: tile.toggled()

    function durationText(ms) {
        const total = Math.round(ms / 1000)
        const s = total % 60
        return Math.floor(total / 60) + ":" + (s < 10 ? "0" : "") + s
    }

    Rectangle {
        anchors.fill: parent
        color: "#E2E6EC"
    }
    Image {
        id: thumb
        objectName: "assetThumbnail"
        anchors.fill: parent
        source: tile.isVideo ? "" : tile.url
        sourceSize: Qt.size(tile.thumbnailSize, tile.thumbnailSize)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        autoTransform: true
        cache: true
        visible: status === Image.Ready
    }
    Rectangle {
        anchors.fill: parent
        color: "#33000000"
        visible: tile.choiceNumber > 0
    }
    Row {
        visible: tile.isVideo
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 6
        spacing: 4
        AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "videocam"; size: 16; color: "white" }
        Text {
            objectName: "assetDuration"
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.shownDurationMs > 0
            text: tile.durationText(tile.shownDurationMs)
            color: "white"
            font.pixelSize: 12
            style: Text.Raised
            styleColor: "#80000000"
        }
    }
    Rectangle {
        objectName: "assetChoice"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 22
        height: 22
        radius: 11
        border.width: 1.5
        border.color: "white"
        color: tile.choiceNumber > 0 ? Theme.primary : "#40000000"
        Text {
            anchors.centerIn: parent
            visible: tile.choiceNumber > 0
            text: tile.choiceNumber
            color: "white"
            font.pixelSize: 12
            font.bold: true
        }
    }
    FocusRing { visible: tile.activeFocus; inset: 1 }
    Loader {
        active: tile.isVideo && tile.durationMs <= 0 && tile.readDurationMs <= 0
        sourceComponent: MediaPlayer {
            id: probe
            source: tile.url
            onDurationChanged: if (probe.duration > 0) tile.readDurationMs = probe.duration
        }
    }

    property bool previewing: false
    // A press that became a preview is no tap.
    property bool pressWasLong: false
    TapHandler {
        id: tap
        longPressThreshold: 0.5
        onTapped: if (!tile.pressWasLong) tile.toggled()
        onLongPressed: { tile.pressWasLong = true; tile.previewing = true; tile.previewStarted() }
        onPressedChanged: {
            if (pressed) tile.pressWasLong = false
            else if (tile.previewing) { tile.previewing = false; tile.previewEnded() }
        }
        onCanceled: if (tile.previewing) { tile.previewing = false; tile.previewEnded() }
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            tile.toggled()
            event.accepted = true
        } else if (event.key === Qt.Key_Menu && !event.isAutoRepeat) {
            tile.previewing = true
            tile.previewStarted()
            event.accepted = true
        }
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Menu && !event.isAutoRepeat && tile.previewing) {
            tile.previewing = false
            tile.previewEnded()
            event.accepted = true
        }
    }
}
