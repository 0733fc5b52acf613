import QtQuick
import QtQuick.Controls
import KorviChat

// "Chọn vị trí": the map with a pin fixed at its centre; the picked point is always the centre.
// The map goes quietly to the user's position when there is one; every time it comes to rest
// the address of the centre is looked up, and only the newest lookup's answer is shown.
Dialog {
    id: dialog
    objectName: "locationPicker"
    signal picked(var location)

    readonly property real defaultLatitude: 10.7769
    readonly property real defaultLongitude: 106.7009
    readonly property int defaultZoom: 15
    property bool moving: false
    property int pointers: 0
    property var address: null
    property bool lookingUp: false
    property bool locating: false
    property int _generation: 0
    // The user moved the map since it opened: the quiet first position no longer applies.
    property bool _touched: false
    readonly property bool canSend: !moving && !lookingUp

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 720
    height: 560
    modal: true
    padding: 0
    title: "Chọn vị trí"
    background: Rectangle { radius: 12; color: Theme.surface }

    onAboutToShow: {
        flyTo.stop()
        map.latitude = defaultLatitude
        map.longitude = defaultLongitude
        map.zoom = defaultZoom
        moving = false
        pointers = 0
        address = null
        _touched = false
        pin.lift = 0
        pin.stretch = 1
        lookUp()
        Places.currentPosition().then(function(answer) {
            if (!dialog.opened || dialog._touched || !answer || !answer.ok) return
            map.latitude = answer.latitude
            map.longitude = answer.longitude
            map.zoom = 17
            dialog.lookUp()
        })
    }
    onOpened: mapArea.forceActiveFocus()

    function coordinatesText(lat, lon) { return lat.toFixed(5) + ", " + lon.toFixed(5) }
    function lookUp() {
        const generation = ++_generation
        lookingUp = true
        Places.reverse(map.latitude, map.longitude).then(function(found) {
            if (generation !== dialog._generation) return
            dialog.address = found === undefined ? null : found
            dialog.lookingUp = false
        })
    }
    // Every move of the map, by a gesture (user) or an animation.
    function mapMoved(user) {
        if (user) { flyTo.stop(); _touched = true }
        if (!moving) {
            moving = true
            pin.takeOff()
        }
        if (pointers === 0) settleTimer.restart()
    }
    function settle() {
        settleTimer.stop()
        if (!moving) return
        moving = false
        pin.land()
        lookUp()
    }
    function pointerDown() { pointers++; settleTimer.stop() }
    function pointerUp() {
        pointers = Math.max(0, pointers - 1)
        if (pointers === 0 && moving) settle()
    }
    function locate() {
        if (locating) return
        locating = true
        Places.currentPosition().then(function(answer) {
            dialog.locating = false
            if (!dialog.opened) return
            if (!answer || !answer.ok) {
                AppToast.show(answer && answer.error ? answer.error : "Không lấy được vị trí, vui lòng thử lại",
                              { error: true })
                return
            }
            dialog._touched = true
            dialog.flyTo.start(answer.latitude, answer.longitude)
        })
    }
    function send() {
        if (!canSend) return
        const location = { latitude: map.latitude, longitude: map.longitude }
        if (address !== null && address !== "") location.address = address
        close()
        picked(location)
    }

    Timer { id: settleTimer; interval: 100; onTriggered: dialog.settle() }

    // Straight in latitude and longitude; the zoom ends at 17 and dips by the bump on the way.
    property alias flyTo: flight
    QtObject {
        id: flight
        property real fromLat; property real fromLon; property real fromZoom
        property real toLat; property real toLon; property real bump
        property real t: 0
        function start(lat, lon) {
            fromLat = map.latitude; fromLon = map.longitude; fromZoom = map.zoom
            toLat = lat; toLon = lon
            bump = Places.distance(fromLat, fromLon, lat, lon) > 1 ? 1.5 : 0
            t = 0
            flightAnimation.restart()
        }
        function stop() { flightAnimation.stop() }
        onTChanged: {
            if (!flightAnimation.running) return
            map.latitude = fromLat + (toLat - fromLat) * t
            map.longitude = fromLon + (toLon - fromLon) * t
            map.zoom = map.clampZoom(fromZoom + (17 - fromZoom) * t - bump * Math.sin(Math.PI * t))
            dialog.mapMoved(false)
        }
    }
    NumberAnimation {
        id: flightAnimation
        target: flight; property: "t"; from: 0; to: 1; duration: 700
        easing.type: Easing.InOutCubic
    }

    header: Item {
        implicitHeight: 52
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.title
            font.pixelSize: 16
            font.bold: true
            color: Theme.text
        }
        RoundIconButton {
            objectName: "locationPickerClose"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            tooltip: "Đóng"
            onClicked: dialog.close()
        }
    }
    contentItem: Item {
        MapTileView {
            id: map
            objectName: "locationMap"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: panel.top
        }
        // The gestures: drag to pan, wheel and double-click to zoom, pinch on touch.
        Item {
            id: mapArea
            objectName: "locationMapArea"
            anchors.fill: map
            activeFocusOnTab: true
            Accessible.role: Accessible.Graphic
            Accessible.name: "Bản đồ"
            Accessible.description: "Mũi tên để di chuyển, + và - để phóng to, thu nhỏ"
            FocusRing { visible: mapArea.activeFocus; inset: 2 }
            property point last
            DragHandler {
                id: drag
                target: null
                onActiveChanged: {
                    if (active) { mapArea.last = centroid.position; dialog.pointerDown() }
                    else dialog.pointerUp()
                }
                onCentroidChanged: {
                    if (!active) return
                    map.panBy(centroid.position.x - mapArea.last.x, centroid.position.y - mapArea.last.y)
                    mapArea.last = centroid.position
                    dialog.mapMoved(true)
                }
            }
            PinchHandler {
                target: null
                property real startZoom
                onActiveChanged: {
                    if (active) { startZoom = map.zoom; dialog.pointerDown() }
                    else dialog.pointerUp()
                }
                onActiveScaleChanged: {
                    if (!active) return
                    map.zoomAround(startZoom + Math.log2(activeScale), centroid.position.x, centroid.position.y)
                    dialog.mapMoved(true)
                }
            }
            WheelHandler {
                onWheel: (event) => {
                    map.zoomAround(map.zoom + event.angleDelta.y / 120 * 0.5, event.x, event.y)
                    dialog.mapMoved(true)
                }
            }
            TapHandler {
                onDoubleTapped: (point) => {
                    map.zoomAround(Math.round(map.zoom) + 1, point.position.x, point.position.y)
                    dialog.mapMoved(true)
                }
            }
            Keys.onPressed: (event) => {
                const step = 60
                if (event.key === Qt.Key_Left) map.panBy(step, 0)
                else if (event.key === Qt.Key_Right) map.panBy(-step, 0)
                else if (event.key === Qt.Key_Up) map.panBy(0, step)
                else if (event.key === Qt.Key_Down) map.panBy(0, -step)
                else if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal)
                    map.zoomAround(Math.round(map.zoom) + 1, map.width / 2, map.height / 2)
                else if (event.key === Qt.Key_Minus)
                    map.zoomAround(Math.round(map.zoom) - 1, map.width / 2, map.height / 2)
                else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) { dialog.send(); event.accepted = true; return }
                else return
                event.accepted = true
                dialog.mapMoved(true)
            }
        }
        MapPin {
            id: pin
            objectName: "locationPin"
            x: map.width / 2 - width / 2
            y: map.height / 2 - height
        }
        AbstractButton {
            id: myPosition
            objectName: "myPositionButton"
            anchors.right: parent.right
            anchors.bottom: panel.top
            anchors.margins: 12
            width: 40
            height: 40
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: "Vị trí của tôi"
            ToolTip.visible: hovered
            ToolTip.text: "Vị trí của tôi"
            ToolTip.delay: 500
            onClicked: dialog.locate()
            background: Rectangle {
                radius: 20
                color: myPosition.hovered ? "#F1F5F9" : Theme.surface
                border.color: Theme.outline
            }
            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    visible: !dialog.locating
                    name: "my_location"
                    size: 22
                    color: Theme.primary
                }
                BusyIndicatorSmall {
                    anchors.centerIn: parent
                    running: dialog.locating
                }
            }
            FocusRing { radius: 20; visible: myPosition.visualFocus }
        }
        Rectangle {
            id: panel
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 76
            color: Theme.surface
            Rectangle { width: parent.width; height: 1; color: Theme.outline }
            AppIcon {
                id: placeIcon
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "location_on"
                size: 24
                color: Theme.danger
            }
            Text {
                objectName: "locationAddress"
                anchors.left: placeIcon.right
                anchors.leftMargin: 10
                anchors.right: sendButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                readonly property bool busy: dialog.moving || dialog.lookingUp
                text: busy ? "Đang định vị..."
                      : dialog.address !== null && dialog.address !== "" ? dialog.address
                      : dialog.coordinatesText(map.latitude, map.longitude)
                color: busy ? Theme.textSecondary : Theme.text
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppButton {
                id: sendButton
                objectName: "locationSend"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Gửi"
                iconName: "send"
                enabled: dialog.canSend
                opacity: enabled ? 1 : 0.5
                onClicked: dialog.send()
            }
        }
    }
}
