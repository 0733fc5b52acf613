import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import KorviChat

// Play or pause, the position, a seek bar, the duration and the sound of a viewer's video.
Row {
    id: controls
    property var player: null
    readonly property bool playing: !!player && player.playbackState === MediaPlayer.PlayingState
    readonly property bool muted: !!player && !!player.audioOutput && player.audioOutput.muted
    signal touched()
    spacing: 10
    height: 40

    function togglePlay() {
        if (!player) return
        touched()
        if (playing) { player.pause(); return }
        if (player.mediaStatus === MediaPlayer.EndOfMedia) player.position = 0
        player.play()
    }
    function toggleMute() {
        if (!player || !player.audioOutput) return
        touched()
        player.audioOutput.muted = !player.audioOutput.muted
    }

    RoundIconButton {
        objectName: "videoPlayButton"
        anchors.verticalCenter: parent.verticalCenter
        iconName: controls.playing ? "pause" : "play_arrow"
        iconColor: "white"
        hoverColor: "#33FFFFFF"
        tooltip: controls.playing ? "Tạm dừng" : "Phát"
        Accessible.role: Accessible.Button
        onClicked: controls.togglePlay()
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: UiText.duration(controls.player ? controls.player.position : 0)
        color: "white"
        font.pointSize: 12 * 0.75 * Theme.textScale
    }
    Slider {
        id: seek
        objectName: "videoSeekBar"
        anchors.verticalCenter: parent.verticalCenter
        width: controls.width - 220
        from: 0
        to: controls.player ? Math.max(1, controls.player.duration) : 1
        value: pressed ? value : (controls.player ? controls.player.position : 0)
        Accessible.name: "Vị trí phát"
        onMoved: {
            controls.touched()
            if (controls.player) controls.player.position = value
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: UiText.duration(controls.player ? controls.player.duration : 0)
        color: "white"
        font.pointSize: 12 * 0.75 * Theme.textScale
    }
    RoundIconButton {
        objectName: "videoMuteButton"
        anchors.verticalCenter: parent.verticalCenter
        iconName: controls.muted ? "volume_off" : "volume_up"
        iconColor: "white"
        hoverColor: "#33FFFFFF"
        tooltip: controls.muted ? "Bật tiếng" : "Tắt tiếng"
        Accessible.role: Accessible.Button
        onClicked: controls.toggleMute()
    }
}
