import QtQuick
import KorviChat

// A picture fitted into the page that zooms and pans: the wheel and pinch zoom around the
// pointer, dragging pans, a double tap zooms to 2.5x at the tapped point or back to the fit.
// It loads a screen-sized version first and, once zoomed past 1.8x, the full picture for good,
// keeping the screen-sized frame on screen while that loads.
Item {
    id: zoom
    property string url
    property real zoomScale: 1
    readonly property bool zoomed: zoomScale > 1.01
    readonly property real maxScale: 8
    property bool _full: false
    signal tapped()

    readonly property real _aspect: screenPicture.implicitHeight > 0
                                    ? screenPicture.implicitWidth / screenPicture.implicitHeight : 1
    readonly property real fitWidth: Math.min(width, height * _aspect)
    readonly property real fitHeight: fitWidth / _aspect

    onZoomScaleChanged: if (zoomScale > 1.8) _full = true

    function reset() {
        zoomScale = 1
        flick.contentX = 0
        flick.contentY = 0
    }
    // Scales to `target` keeping the page point (px, py) where it is.
    function zoomAt(target, px, py) {
        const next = Math.max(1, Math.min(maxScale, target))
        const ratio = next / zoomScale
        const x = (flick.contentX + px) * ratio - px
        const y = (flick.contentY + py) * ratio - py
        zoomScale = next
        flick.contentX = Math.max(0, Math.min(x, flick.contentWidth - flick.width))
        flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
    }
    function toggleZoom(px, py) {
        if (zoomed) reset()
        else zoomAt(2.5, px, py)
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        interactive: zoom.zoomed
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(width, zoom.fitWidth * zoom.zoomScale)
        contentHeight: Math.max(height, zoom.fitHeight * zoom.zoomScale)

        Item {
            width: flick.contentWidth
            height: flick.contentHeight
            Image {
                id: screenPicture
                anchors.centerIn: parent
                width: zoom.fitWidth * zoom.zoomScale
                height: zoom.fitHeight * zoom.zoomScale
                // Screen-sized: the screen times its pixel ratio, times 2.
                sourceSize: Qt.size(Screen.width * Screen.devicePixelRatio * 2,
                                    Screen.height * Screen.devicePixelRatio * 2)
                source: zoom.url !== "" ? ImageCache.source(zoom.url) : ""
                asynchronous: true
                cache: false
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            Image {
                id: fullPicture
                anchors.fill: screenPicture
                visible: status === Image.Ready
                source: zoom._full && zoom.url !== "" ? ImageCache.source(zoom.url) : ""
                asynchronous: true
                cache: false
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
        }
    }
    PinchHandler {
        target: null
        property real startScale: 1
        onActiveChanged: if (active) startScale = zoom.zoomScale
        onActiveScaleChanged: zoom.zoomAt(startScale * activeScale, centroid.position.x,
                                          centroid.position.y)
    }
    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => zoom.zoomAt(zoom.zoomScale * Math.pow(1.2, event.angleDelta.y / 120),
                                        point.position.x, point.position.y)
    }
    TapHandler {
        onDoubleTapped: (point) => zoom.toggleZoom(point.position.x, point.position.y)
        onSingleTapped: zoom.tapped()
    }

    BusyIndicatorSmall {
        anchors.centerIn: parent
        width: 36
        height: 36
        color: "white"
        running: screenPicture.status === Image.Loading
    }
    AppIcon {
        anchors.centerIn: parent
        visible: screenPicture.status === Image.Error
        name: "broken_image"
        size: 64
        color: "#99FFFFFF"
    }
}
