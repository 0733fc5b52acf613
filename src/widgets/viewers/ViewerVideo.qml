import QtQuick
import QtMultimedia
import KorviChat

// A video page of the media viewer: it streams the attachment's address and sets up its player
// only while it is the current page; leaving the page pauses it.
Item {
    id: page
    property var message
    property bool current: false
    property int startPositionMs: 0
    property bool startMuted: false
    readonly property alias player: mediaPlayer
    readonly property bool failed: mediaPlayer.error !== MediaPlayer.NoError
    readonly property bool ready: mediaPlayer.mediaStatus !== MediaPlayer.NoMedia
                                  && mediaPlayer.mediaStatus !== MediaPlayer.LoadingMedia
    property bool _started: false
    signal tapped()

    LoggingCategory { id: log; name: "MediaViewer" }

    onCurrentChanged: {
        if (!current && mediaPlayer.playbackState === MediaPlayer.PlayingState) mediaPlayer.pause()
    }

    MediaPlayer {
        id: mediaPlayer
        source: page.current || page._started ? Attachments.urlOf(page.message) : ""
        audioOutput: AudioOutput { id: audio; volume: 1; muted: page.startMuted }
        videoOutput: output
        onMediaStatusChanged: {
            if (mediaStatus !== MediaPlayer.LoadedMedia || page._started) return
            page._started = true
            if (page.startPositionMs > 0) position = page.startPositionMs
            play()
        }
        onErrorOccurred: (error, text) => console.warn(log, "Video error", text)
    }
    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }
    TapHandler { onTapped: page.tapped() }

    BusyIndicatorSmall {
        anchors.centerIn: parent
        width: 36
        height: 36
        color: "white"
        running: page.current && !page.failed && !page.ready
    }
    Column {
        anchors.centerIn: parent
        spacing: 12
        visible: page.failed
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "videocam_off"
            size: 56
            color: "#CCFFFFFF"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Không phát được video này"
            color: "white"
            font.pointSize: 14 * 0.75 * Theme.textScale
        }
        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            outlined: true
            iconName: "open_in_new"
            text: "Mở bằng ứng dụng khác"
            onClicked: if (!Attachments.openUrlExternally(page.message))
                           AppToast.show("Không mở được file", { error: true })
        }
    }
}
