import QtQuick
import KorviChat

// A shared place: a small map box with the pin at its centre, then the address or the
// coordinates. The map box is drawn locally; the tile layer belongs to the map view.
Item {
    id: place
    property var location
    signal clicked()
    readonly property bool hasAddress: !!location && location.address != null && location.address !== ""

    implicitWidth: 240
    implicitHeight: map.height + info.implicitHeight + 14

    Rectangle {
        id: map
        width: parent.width
        height: 130
        radius: 9
        color: "#E8EEE4"
        clip: true
        // A hint of streets, so that the box reads as a map.
        Repeater {
            model: 5
            Rectangle {
                required property int index
                x: 0; y: 14 + index * 26; width: map.width; height: index % 2 ? 3 : 6
                color: "#FFFFFF"
                rotation: index % 2 ? -8 : 4
            }
        }
        Rectangle { x: 70; y: -10; width: 6; height: 160; color: "#FFFFFF"; rotation: 12 }
        Rectangle { x: 170; y: -10; width: 4; height: 160; color: "#F6E7B8"; rotation: -6 }
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.verticalCenter
            name: "location_on"
            size: 34
            color: Theme.danger
        }
        Text {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 3
            text: "© OpenStreetMap"
            color: "#475569"
            font.pointSize: 9 * 0.75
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
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: place.clicked() }
}
