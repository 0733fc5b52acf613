import QtQuick
import KorviChat

// A shared place: a small map centred on it at zoom 16 with the pin at the centre, then the
// address or the coordinates. Tapping opens the place in the web map.
Item {
    id: place
    property var location
    signal clicked()
    readonly property bool hasAddress: !!location && location.address != null && location.address !== ""

    implicitWidth: 240
    implicitHeight: map.height + info.implicitHeight + 14

    Item {
        id: map
        width: parent.width
        height: 130
        clip: true
        MapTileView {
            objectName: "bubbleMap"
            anchors.fill: parent
            latitude: place.location ? place.location.latitude : 0
            longitude: place.location ? place.location.longitude : 0
            zoom: 16
        }
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.verticalCenter
            name: "location_on"
            size: 34
            color: Theme.danger
        }
    }
    Column {
        id: info
        anchors.top: map.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 2
        Text {
            objectName: "address"
            width: parent.width
            text: place.hasAddress ? place.location.address : "Vị trí"
            color: Theme.text
            font.pointSize: 13.5 * 0.75
            font.weight: place.hasAddress ? Font.Normal : Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            visible: !place.hasAddress
            text: place.location ? place.location.coordinates : ""
            color: Theme.textSecondary
            font.pointSize: 12 * 0.75
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: "Vị trí: " + (hasAddress ? location.address : location ? location.coordinates : "")
    Accessible.description: "Mở bản đồ"
    Accessible.onPressAction: clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: place.clicked() }
}
