import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import KorviChat

// The full-window media viewer: a black page paging through the gallery's pictures and videos,
// with a top bar (close, file name, counter, actions), side buttons, and a bottom panel holding
// the caption, the video controls and the thumbnail strip. A tap toggles the bars; while a video
// plays they hide by themselves after 4 seconds.
RoutePage {
    id: page
    objectName: "mediaViewerPage"
    readonly property var items: routeArgs.items || []
    readonly property int startPositionMs: routeArgs.startPositionMs || 0
    readonly property bool startMuted: !!routeArgs.muted
    property int index: Math.max(0, Math.min(routeArgs.startIndex || 0, items.length - 1))
    readonly property var currentMessage: items.length > 0 ? items[index] : null
    readonly property var currentAttachment: currentMessage && currentMessage.attachments.length > 0
                                             ? currentMessage.attachments[0] : null
    property bool barsShown: true
    property var currentPage: null
    readonly property var currentPlayer: currentPage && currentPage.player !== undefined
                                         && !currentPage.failed ? currentPage.player : null
    readonly property bool zoomedNow: !!currentPage && currentPage.zoomed === true

    background: Rectangle { color: "black" }
    focus: true
    Accessible.role: Accessible.Window
    Accessible.name: "Xem ảnh và video"

    function close() {
        const nav = NavigatorKey.navigator
        if (nav && nav.currentItem === page) nav.pop()
    }
    function go(to, animated) {
        if (to < 0 || to >= items.length || to === index) return
        pager.highlightMoveDuration = animated ? 200 : 0
        index = to
    }
    function toggleBars() {
        barsShown = !barsShown
        if (barsShown) hideTimer.restartIfPlaying()
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape) { close(); event.accepted = true }
        else if (event.key === Qt.Key_Left) { go(index - 1, true); event.accepted = true }
        else if (event.key === Qt.Key_Right) { go(index + 1, true); event.accepted = true }
        else if (event.key === Qt.Key_Space) {
            if (currentPlayer) videoControls.togglePlay()
            event.accepted = true
        }
    }
    onIndexChanged: {
        hideTimer.stop()
        barsShown = true
    }

    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: page.barsShown = false
        function restartIfPlaying() {
            if (videoControls.playing) restart()
            else stop()
        }
    }
    Connections {
        target: videoControls
        function onPlayingChanged() { hideTimer.restartIfPlaying() }
        function onTouched() { hideTimer.restartIfPlaying() }
    }

    ListView {
        id: pager
        objectName: "mediaPager"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        interactive: !page.zoomedNow
        clip: true
        model: page.items
        currentIndex: page.index
        cacheBuffer: width  // the neighbours load ahead
        onCurrentIndexChanged: if (currentIndex !== page.index && currentIndex >= 0) page.index = currentIndex
        onCurrentItemChanged: page.currentPage = currentItem ? currentItem.content : null

        delegate: Item {
            id: slot
            required property var modelData
            required property int index
            readonly property bool isCurrent: ListView.isCurrentItem
            readonly property bool isVideo: Attachments.viewerKind(modelData) === Attachments.Video
            readonly property var content: loader.item
            width: pager.width
            height: pager.height
            Loader {
                id: loader
                anchors.fill: parent
                sourceComponent: slot.isVideo ? videoPage : picturePage
            }
            Component {
                id: picturePage
                ZoomableImage {
                    id: zoomable
                    url: slot.modelData.imageUrl || ""
                    onTapped: page.toggleBars()
                    Connections {
                        target: slot
                        function onIsCurrentChanged() { if (!slot.isCurrent) zoomable.reset() }
                    }
                }
            }
            Component {
                id: videoPage
                ViewerVideo {
                    message: slot.modelData
                    current: slot.isCurrent
                    startPositionMs: slot.index === (page.routeArgs.startIndex || 0) ? page.startPositionMs : 0
                    startMuted: page.startMuted
                    onTapped: page.toggleBars()
                }
            }
        }
    }

    // ------------------------------------------------------------------ top bar
    // Below the window's own caption buttons.
    Rectangle {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        y: DesktopWindow.captionHeight
        height: 64
        opacity: page.barsShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        gradient: Gradient {
            GradientStop { position: 0; color: "#B3000000" }
            GradientStop { position: 1; color: "#00000000" }
        }
        RoundIconButton {
            id: closeButton
            objectName: "viewerCloseButton"
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            iconColor: "white"
            hoverColor: "#33FFFFFF"
            tooltip: "Đóng"
            Accessible.role: Accessible.Button
            onClicked: page.close()
        }
        Column {
            anchors.left: closeButton.right
            anchors.leftMargin: 8
            anchors.right: actions.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                text: page.currentAttachment ? page.currentAttachment.fileName : ""
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pointSize: 14 * 0.75 * Theme.textScale
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "viewerCounter"
                visible: page.items.length > 1
                text: (page.index + 1) + "/" + page.items.length
                color: "#CCFFFFFF"
                font.pointSize: 12 * 0.75 * Theme.textScale
            }
        }
        ViewerActions {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            message: page.currentMessage
            light: true
        }
    }

    // ------------------------------------------------------------------ side buttons
    Repeater {
        model: [{ step: -1, icon: "chevron_left", label: "Ảnh trước" },
                { step: 1, icon: "chevron_right", label: "Ảnh sau" }]
        delegate: RoundIconButton {
            required property var modelData
            anchors.verticalCenter: parent.verticalCenter
            x: modelData.step < 0 ? 16 : page.width - 44 - 16
            width: 44
            height: 44
            visible: page.barsShown && page.index + modelData.step >= 0
                     && page.index + modelData.step < page.items.length
            iconName: modelData.icon
            iconSize: 28
            iconColor: "white"
            filled: false
            hoverColor: "#55FFFFFF"
            background: Rectangle { radius: width / 2; color: parent.hovered ? "#80000000" : "#59000000" }
            tooltip: modelData.label
            Accessible.role: Accessible.Button
            onClicked: page.go(page.index + modelData.step, true)
        }
    }

    // ------------------------------------------------------------------ bottom panel
    Rectangle {
        id: bottomPanel
        readonly property bool hasCaption: !!page.currentMessage && !!page.currentMessage.caption
        readonly property bool hasContent: hasCaption || !!page.currentPlayer || page.items.length > 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: panelColumn.implicitHeight + 16
        color: "#99000000"
        opacity: page.barsShown && hasContent ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        Column {
            id: panelColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            spacing: 6
            TextEdit {
                objectName: "viewerCaption"
                visible: bottomPanel.hasCaption
                x: 16
                width: parent.width - 32
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: bottomPanel.hasCaption ? page.currentMessage.caption : ""
                color: "white"
                font.pointSize: 13 * 0.75 * Theme.textScale
            }
            VideoControls {
                id: videoControls
                visible: !!page.currentPlayer
                x: 16
                width: parent.width - 32
                player: page.currentPlayer
            }
            ThumbnailStrip {
                objectName: "viewerThumbnails"
                visible: page.items.length > 1
                width: parent.width
                items: page.items
                current: page.index
                onPicked: (i) => page.go(i, Math.abs(i - page.index) === 1)
            }
        }
    }
}
