import QtQuick
import QtMultimedia
import KorviChat

// A voice note: play button, waveform and time. The player is made on the first play (rows
// that are never played cost nothing), streams the attachment, and shows its position on the
// waveform and as the time; only one voice note or inline video plays at a time.
Item {
    id: voice
    property var attachment
    readonly property var player: playerLoader.item ? playerLoader.item.player : null
    readonly property bool playing: !!player && player.playbackState === MediaPlayer.PlayingState
    readonly property real positionMs: player ? player.position : 0
    readonly property bool started: !!player && (playing || positionMs > 0)
    // 0..1 of the duration already played.
    readonly property real progress: durationMs > 0 ? Math.min(1, positionMs / durationMs) : 0
    readonly property real durationMs: attachment && attachment.durationMs != null ? attachment.durationMs
                                       : (player ? player.duration : 0)
    readonly property var levels: waveLevels(attachment ? attachment.waveform : "",
                                             attachment ? attachment.id : "")
    signal playRequested()

    function toggle() {
        playRequested()
        playerLoader.active = true
        const p = playerLoader.item.player
        if (playing) { p.pause(); return }
        if (p.mediaStatus === MediaPlayer.EndOfMedia) p.position = 0
        Attachments.activePlayer = p
        p.play()
    }
    Loader {
        id: playerLoader
        active: false
        sourceComponent: Item {
            property alias player: mediaPlayer
            MediaPlayer {
                id: mediaPlayer
                source: Attachments.urlOf(voice.attachment)
                audioOutput: AudioOutput {}
            }
            Connections {
                target: Attachments
                function onActivePlayerChanged() {
                    if (Attachments.activePlayer !== mediaPlayer
                            && mediaPlayer.playbackState === MediaPlayer.PlayingState)
                        mediaPlayer.pause()
                }
            }
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: (playing ? "Tạm dừng" : "Phát") + " tin nhắn thoại"
    Accessible.onPressAction: toggle()

    implicitWidth: 230
    implicitHeight: 48

    // One bar per digit of a waveform of at least 10 digits, else 40 bars seeded by the id.
    function waveLevels(waveform, id) {
        const out = []
        if (waveform && waveform.length >= 10) {
            for (let i = 0; i < waveform.length; ++i) {
                const d = waveform.charCodeAt(i) - 48
                out.push(Math.max(1, d >= 0 && d <= 9 ? d : 0) / 9)
            }
            return out
        }
        let seed = 0
        for (let i = 0; i < id.length; ++i) seed = (Math.imul(seed, 31) + id.charCodeAt(i)) | 0
        for (let i = 0; i < 40; ++i) {
            seed = (seed + 0x6D2B79F5) | 0
            let t = Math.imul(seed ^ (seed >>> 15), 1 | seed)
            t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t
            const uniform = ((t ^ (t >>> 14)) >>> 0) / 4294967296
            out.push(0.25 + 0.75 * uniform)
        }
        return out
    }

    Rectangle {
        id: play
        width: 44
        height: 44
        radius: 22
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.primary
        AppIcon {
            anchors.centerIn: parent
            name: voice.playing ? "pause" : "play_arrow"
            size: 24
            color: "white"
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: voice.toggle() }
    }
    Column {
        anchors.left: play.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Item {
            id: wave
            width: parent.width
            height: 28
            readonly property int n: voice.levels.length
            readonly property real barWidth: n > 0 ? (width - (n - 1) * 2) / n : 0
            Repeater {
                model: voice.levels
                delegate: Rectangle {
                    required property real modelData
                    required property int index
                    x: index * (wave.barWidth + 2)
                    width: wave.barWidth
                    height: Math.max(3, Math.min(wave.height, modelData * wave.height * 0.8))
                    y: (wave.height - height) / 2
                    radius: width / 2
                    color: x + width / 2 <= voice.progress * wave.width
                           ? Theme.primary : Qt.rgba(0x1B / 255, 0x72 / 255, 0xE8 / 255, 0.3)
                }
            }
        }
        Text {
            objectName: "voiceTime"
            text: voice.started ? UiText.duration(voice.positionMs) + " / " + UiText.duration(voice.durationMs)
                                : UiText.duration(voice.durationMs)
            color: Theme.textSecondary
            font.pointSize: 11.5 * 0.75
        }
    }
}
