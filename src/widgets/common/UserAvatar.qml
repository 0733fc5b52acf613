import QtQuick
import KorviChat

// A round avatar: the picture when there is one and it loaded, else the initial on blue;
// a green dot at the bottom right while the user is online.
Item {
    id: avatar
    property string imageUrl
    property string name
    property real radius: 18
    property bool online: false
    readonly property string initial: UiText.initialOf(name)
    // The picture exists only for an address: most avatars are initials.
    readonly property bool showsPicture: !!picture.item && picture.item.status === Image.Ready

    signal clicked()

    implicitWidth: radius * 2
    implicitHeight: radius * 2

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: Theme.primary
        visible: !avatar.showsPicture
        Text {
            objectName: "initial"
            anchors.centerIn: parent
            text: avatar.initial
            color: "white"
            font.bold: true
            font.pixelSize: Math.max(1, Math.round(avatar.radius * 0.75))
        }
    }
    Loader {
        id: picture
        anchors.fill: parent
        active: avatar.imageUrl !== ""
        visible: avatar.showsPicture
        // Sized from the start, so that the first request is at the shown size.
        sourceComponent: CachedImage {
            width: avatar.width
            height: avatar.height
            url: avatar.imageUrl
            cornerRadius: -1
        }
    }
    // Made only while the user is online: most avatars show none.
    Loader {
        active: avatar.online
        sourceComponent: Rectangle {
            objectName: "onlineDot"
            readonly property real d: avatar.radius * 0.55
            width: d + 4
            height: d + 4
            radius: width / 2
            x: avatar.width - width + 2
            y: avatar.height - height + 2
            color: "white"
            Rectangle {
                anchors.centerIn: parent
                width: parent.d
                height: parent.d
                radius: width / 2
                color: Theme.success
            }
        }
    }
    TapHandler { onTapped: avatar.clicked() }
}
