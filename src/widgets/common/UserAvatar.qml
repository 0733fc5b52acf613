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
    readonly property bool showsPicture: picture.status === Image.Ready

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
    CachedImage {
        id: picture
        anchors.fill: parent
        url: avatar.imageUrl
        cornerRadius: -1
        visible: avatar.showsPicture
    }
    Rectangle {
        objectName: "onlineDot"
        visible: avatar.online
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
    TapHandler { onTapped: avatar.clicked() }
}
