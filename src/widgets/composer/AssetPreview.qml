import QtQuick
import QtMultimedia
import KorviChat

// The preview of a photo held down in the panel or the gallery, over everything and ignoring
// the pointer: the tile's thumbnail at once, then the full media (a video playing muted in a
// loop, a GIF as itself, another picture decoded to fit the screen, 2560 px at most). A spinner
// shows only after 200 ms; a failure shows a broken picture and is logged.
Item {
    id: preview
    objectName: "assetPreview"
    visible: shown || fade.running
    enabled: false
    property bool shown: false
    property var photo: null
    property url thumbnailSource
    readonly property bool isGif: !!photo && /\.gif$/i.test(String(photo.name))
    readonly property bool isVideo: !!photo && !!photo.isVideo
    readonly property int longestSide: Math.min(2560, Math.round(Math.max(width, height) * Screen.devicePixelRatio))
    readonly property string status: !photo ? "none"
                                     : full.failed ? "error"
                                     : full.ready ? "ready" : "loading"

    LoggingCategory { id: log; name: "AssetPreview" }

    function open(p, thumb) {
        photo = p
        thumbnailSource = thumb || ""
        shown = true
        slowTimer.restart()
    }
    function close() {
        if (!shown) return
        slowTimer.stop()
        player.pause()
        shown = false
    }
    // After the closing animation the media is let go.
    function release() {
        player.stop()
        player.source = ""
        photo = null
    }

    Rectangle {
        anchors.fill: parent
        color: "#000000"
        opacity: preview.shown ? 0.75 : 0
        Behavior on opacity { NumberAnimation { id: fade; duration: 150 } }
    }
    Item {
        id: frame
        anchors.fill: parent
        anchors.margins: 24
        opacity: preview.shown ? 1 : 0
        scale: preview.shown ? 1 : 0.92
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        onOpacityChanged: if (opacity === 0 && !preview.shown) preview.release()

        // What is shown, in its own aspect ratio, centred.
        readonly property real mediaW: full.naturalWidth > 0 ? full.naturalWidth : thumbImage.implicitWidth
        readonly property real mediaH: full.naturalHeight > 0 ? full.naturalHeight : thumbImage.implicitHeight
        readonly property real fit: mediaW > 0 && mediaH > 0 ? Math.min(width / mediaW, height / mediaH) : 1
        Item {
            id: media
            anchors.centerIn: parent
            width: frame.mediaW > 0 ? frame.mediaW * frame.fit : frame.width
            height: frame.mediaH > 0 ? frame.mediaH * frame.fit : frame.height
            Rectangle { anchors.fill: parent; radius: 12; color: "#1E293B"; visible: !full.ready }
            Image {
                id: thumbImage
                anchors.fill: parent
                source: preview.thumbnailSource
                fillMode: Image.PreserveAspectFit
                visible: !full.ready
            }
            Item {
                id: full
                anchors.fill: parent
                property bool ready: preview.isVideo ? player.playbackState === MediaPlayer.PlayingState
                                                     && player.mediaStatus !== MediaPlayer.LoadingMedia
                                     : picture.status === Image.Ready || gif.status === AnimatedImage.Ready
                property bool failed: preview.isVideo ? player.error !== MediaPlayer.NoError
                                      : picture.status === Image.Error || gif.status === AnimatedImage.Error
                readonly property real naturalWidth: preview.isVideo ? 0
                                                     : preview.isGif ? gif.implicitWidth : picture.implicitWidth
                readonly property real naturalHeight: preview.isVideo ? 0
                                                      : preview.isGif ? gif.implicitHeight : picture.implicitHeight
                onFailedChanged: if (failed && preview.shown) console.warn(log, "Preview error", preview.photo ? preview.photo.name : "")
                Image {
                    id: picture
                    objectName: "assetPreviewPicture"
                    anchors.fill: parent
                    visible: !preview.isGif && !preview.isVideo
                    source: preview.shown && !preview.isGif && !preview.isVideo && preview.photo ? preview.photo.url : ""
                    sourceSize: Qt.size(preview.longestSide, preview.longestSide)
                    asynchronous: true
                    autoTransform: true
                    cache: false
                    fillMode: Image.PreserveAspectFit
                }
                AnimatedImage {
                    id: gif
                    anchors.fill: parent
                    visible: preview.isGif
                    source: preview.shown && preview.isGif && preview.photo ? preview.photo.url : ""
                    fillMode: Image.PreserveAspectFit
                }
                VideoOutput {
                    id: videoOut
                    anchors.fill: parent
                    visible: preview.isVideo
                }
            }
            AppIcon {
                anchors.centerIn: parent
                visible: full.failed
                name: "broken_image"
                size: 48
                color: "white"
            }
            BusyIndicatorSmall {
                anchors.centerIn: parent
                width: 28
                height: 28
                visible: preview.shown && !full.ready && !full.failed && !slowTimer.running
            }
        }
    }
    MediaPlayer {
        id: player
        source: preview.shown && preview.isVideo && preview.photo ? preview.photo.url : ""
        videoOutput: videoOut
        audioOutput: AudioOutput { muted: true }
        loops: MediaPlayer.Infinite
        onSourceChanged: if (source != "") play()
    }
    Timer { id: slowTimer; interval: 200 }
}
