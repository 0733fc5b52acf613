import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import KorviChat

// A video playing inside its bubble: a black box with rounded corners, as high as the width over
// the video's aspect ratio (16:9 until known), at most 360 px. At rest it shows the thumbnail, the
// duration and a play icon; its player is made on the first tap (a chat full of videos keeps no
// players), streams the attachment, and only one inline video plays in the whole application.
// Full screen hands over to the media viewer at the current position.
Rectangle {
    id: video
    property var message
    property real videoWidth: 300
    // Kept for hosts that open the viewer themselves; full screen opens it directly.
    signal clicked()

    readonly property var player: playerLoader.item ? playerLoader.item.player : null
    readonly property var output: playerLoader.item ? playerLoader.item.output : null
    readonly property bool failed: !!player && player.error !== MediaPlayer.NoError
    readonly property bool loading: !!player && !failed && (player.mediaStatus === MediaPlayer.LoadingMedia
                                                            || player.mediaStatus === MediaPlayer.NoMedia)
    readonly property bool playing: !!player && player.playbackState === MediaPlayer.PlayingState
    property bool started: false
    property bool muted: false
    readonly property real aspect: output && output.sourceRect.width > 0 && output.sourceRect.height > 0
                                   ? output.sourceRect.width / output.sourceRect.height : 16 / 9
    readonly property var attachment: message && message.attachments.length > 0 ? message.attachments[0] : null
    readonly property real durationMs: player && player.duration > 0 ? player.duration
                                       : (attachment && attachment.durationMs != null ? attachment.durationMs : 0)

    implicitWidth: videoWidth
    implicitHeight: Math.min(360, videoWidth / aspect)
    radius: 9
    color: "black"
    clip: true
    Accessible.role: Accessible.Button
    Accessible.name: "Video " + (attachment ? attachment.fileName : "")
    Accessible.onPressAction: toggle()

    LoggingCategory { id: log; name: "InlineVideo" }

    function toggle() {
        if (failed) { openFullScreen(); return }
        playerLoader.active = true
        if (playing) { player.pause(); return }
        if (player.mediaStatus === MediaPlayer.EndOfMedia) player.position = 0
        Attachments.activePlayer = player
        started = true
        player.play()
    }
    function openFullScreen() {
        const position = player ? player.position : 0
        if (playing) player.pause()
        const route = Attachments.singleMediaRoute(message, failed ? 0 : position, muted)
        const nav = NavigatorKey.navigator
        if (nav) nav.pushNamed(route.name, route.args)
    }

    CachedImage {
        anchors.fill: parent
        cornerRadius: 9
        visible: !video.started
        url: video.attachment ? UiText.thumbnailUrlOf(video.attachment) : ""
        fillMode: Image.PreserveAspectCrop
    }
    Loader {
        id: playerLoader
        anchors.fill: parent
        active: false
        sourceComponent: Item {
            property alias player: mediaPlayer
            property alias output: videoOutput
            MediaPlayer {
                id: mediaPlayer
                source: Attachments.urlOf(video.message)
                audioOutput: AudioOutput { volume: 1; muted: video.muted }
                videoOutput: videoOutput
                onErrorOccurred: (error, text) => console.warn(log, "Video error", text)
            }
            VideoOutput {
                id: videoOutput
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
            }
            Connections {
                target: Attachments
                function onActivePlayerChanged() {
                    if (Attachments.activePlayer !== mediaPlayer && video.playing) mediaPlayer.pause()
                }
            }
        }
    }
    TapHandler { onTapped: video.toggle() }
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    BusyIndicatorSmall {
        anchors.centerIn: parent
        width: 32
        height: 32
        color: "white"
        running: video.loading
    }
    Rectangle {
        objectName: "inlineVideoPlayIcon"
        anchors.centerIn: parent
        width: 48
        height: 48
        radius: 24
        color: "#99000000"
        visible: !video.loading && !video.failed && !video.playing
        AppIcon { anchors.centerIn: parent; name: "play_arrow"; size: 30; color: "white" }
    }
    Column {
        anchors.centerIn: parent
        spacing: 6
        visible: video.failed
        AppIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "videocam_off"; size: 36; color: "#CCFFFFFF" }
        Text {
            text: "Không phát được video"
            color: "white"
            font.pointSize: 12 * 0.75 * Theme.textScale
        }
    }
    // Remaining time while playing or once started, the whole duration before.
    Rectangle {
        objectName: "inlineVideoTime"
        visible: !video.failed && video.durationMs > 0
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 8
        anchors.bottomMargin: video.started ? 14 : 8
        width: timeText.implicitWidth + 12
        height: timeText.implicitHeight + 4
        radius: height / 2
        color: "#99000000"
        Text {
            id: timeText
            anchors.centerIn: parent
            text: UiText.duration(video.started && video.player ? video.durationMs - video.player.position
                                                                : video.durationMs)
            color: "white"
            font.pointSize: 11 * 0.75 * Theme.textScale
        }
    }
    Repeater {
        model: [{ key: "mute", left: true }, { key: "full", left: false }]
        delegate: RoundIconButton {
            required property var modelData
            objectName: modelData.key === "mute" ? "inlineVideoMute" : "inlineVideoFullScreen"
            visible: !video.failed
            x: modelData.left ? 6 : video.width - width - 6
            y: 6
            width: 30
            height: 30
            iconSize: 18
            iconColor: "white"
            iconName: modelData.key === "full" ? "fullscreen" : (video.muted ? "volume_off" : "volume_up")
            tooltip: modelData.key === "full" ? "Toàn màn hình" : (video.muted ? "Bật tiếng" : "Tắt tiếng")
            background: Rectangle { radius: width / 2; color: parent.hovered ? "#B3000000" : "#80000000" }
            Accessible.role: Accessible.Button
            onClicked: {
                if (modelData.key === "full") video.openFullScreen()
                else video.muted = !video.muted
            }
        }
    }
    Slider {
        objectName: "inlineVideoSeek"
        visible: video.started && !video.failed && !!video.player
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 12
        padding: 0
        from: 0
        to: Math.max(1, video.durationMs)
        value: pressed ? value : (video.player ? video.player.position : 0)
        Accessible.name: "Vị trí phát"
        onMoved: if (video.player) video.player.position = value
    }
}
