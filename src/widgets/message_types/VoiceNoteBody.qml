import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import KorviChat

// A voice note: play button, waveform and time. The player is made on the first play (rows
// that are never played cost nothing) and streams the attachment; only one voice note or
// inline video plays at a time. The player reports its position now and then: in between, the
// shown position runs on by the clock (at most 400 ms past a report) so the progress is smooth.
Item {
    id: voice
    objectName: "voiceNote"
    property var attachment
    readonly property var player: playerLoader.item ? playerLoader.item.player : null
    readonly property bool playing: !!player && player.playbackState === MediaPlayer.PlayingState
    readonly property bool paused: !!player && player.playbackState === MediaPlayer.PausedState
    // Set at the end of the media, until the next play.
    property bool completed: false
    // What the waveform and the time show, in ms.
    property real shownMs: 0
    property real _reportedMs: 0
    property real _reportedAt: 0
    property bool _advancing: false
    readonly property real durationMs: player && player.duration > 0 ? player.duration
                                       : attachment && attachment.durationMs != null ? attachment.durationMs : 0
    // 0..1 of the duration already played.
    readonly property real progress: durationMs > 0 ? Math.max(0, Math.min(1, shownMs / durationMs)) : 0
    readonly property var levels: waveLevels(attachment ? attachment.waveform : "",
                                             attachment ? attachment.id : "")
    signal playRequested()

    function toggle() {
        playRequested()
        playerLoader.active = true
        const p = playerLoader.item.player
        if (playing) { p.pause(); return }
        Attachments.activePlayer = p
        if (paused) { p.play(); return }
        // First play, stopped, or completed: from the shown position.
        completed = false
        if (p.mediaStatus === MediaPlayer.EndOfMedia || Math.abs(p.position - shownMs) > 50)
            p.position = shownMs
        p.play()
    }
    // Seeks to a fraction of the duration (ignored while the duration is unknown).
    function seekTo(fraction) {
        if (durationMs <= 0) return
        const ms = Math.max(0, Math.min(durationMs, Math.round(fraction * durationMs)))
        shownMs = ms
        _reportedMs = ms
        _reportedAt = Date.now()
        completed = false
        if (player) player.position = ms
    }
    function _report(position) {
        const advanced = position > _reportedMs
        _reportedMs = position
        _reportedAt = Date.now()
        _advancing = advanced
        // Small steps back are the player catching up with the clock: not shown.
        if (position >= shownMs || shownMs - position > 1000) shownMs = position
    }
    function _tick() {
        if (!playing || !_advancing) return
        const ahead = Math.min(400, Date.now() - _reportedAt)
        const next = Math.min(durationMs, _reportedMs + ahead)
        if (next > shownMs) shownMs = next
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
                loops: 1
                onPositionChanged: voice._report(mediaPlayer.position)
                onMediaStatusChanged: {
                    if (mediaStatus !== MediaPlayer.EndOfMedia) return
                    voice.completed = true
                    voice._advancing = false
                    voice.shownMs = 0
                }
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
    Timer {
        interval: 40
        repeat: true
        running: voice.playing
        onTriggered: voice._tick()
    }
    Accessible.role: Accessible.Button
    Accessible.name: (playing ? "Tạm dừng" : "Phát") + " tin nhắn thoại"
    Accessible.description: UiText.duration(shownMs) + " / " + UiText.duration(durationMs)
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
        objectName: "voicePlay"
        width: 44
        height: 44
        radius: 22
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.primary
        AppIcon {
            anchors.centerIn: parent
            name: "play_arrow"
            size: 24
            color: "white"
            opacity: voice.playing ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        AppIcon {
            anchors.centerIn: parent
            name: "pause"
            size: 24
            color: "white"
            opacity: voice.playing ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        HoverHandler { id: playHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: voice.toggle() }
        // A tip of its own: the shared one keeps the words it opened with when playing starts
        // under the pointer.
        ToolTip {
            objectName: "voicePlayTip"
            visible: playHover.hovered
            delay: 500
            text: voice.playing ? "Tạm dừng" : "Phát"
        }
    }
    Column {
        anchors.left: play.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Item {
            id: wave
            objectName: "voiceWave"
            width: parent.width
            height: 28
            readonly property int n: voice.levels.length
            readonly property real barWidth: n > 0 ? (width - (n - 1) * 2) / n : 0
            // All bars faint, then the played part again in full colour.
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
                    color: Qt.rgba(0x1B / 255, 0x72 / 255, 0xE8 / 255, 0.3)
                }
            }
            Item {
                objectName: "voicePlayed"
                width: voice.progress * wave.width
                height: wave.height
                clip: true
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
                        color: Theme.primary
                    }
                }
            }
            TapHandler { onTapped: (point) => voice.seekTo(point.position.x / wave.width) }
            DragHandler {
                target: null
                xAxis.enabled: true
                yAxis.enabled: false
                onCentroidChanged: if (active) voice.seekTo(centroid.position.x / wave.width)
            }
        }
        Text {
            objectName: "voiceTime"
            text: UiText.duration(voice.playing || voice.paused ? voice.shownMs : voice.durationMs)
            color: Theme.textSecondary
            font.pointSize: 11.5 * 0.75
        }
    }
}
