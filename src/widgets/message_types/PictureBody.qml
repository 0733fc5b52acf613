import QtQuick
import KorviChat

// A single picture, cropped to fill, corner radius 9; 160 px high while it loads.
Item {
    id: body
    property string url
    property real pictureWidth: 300
    readonly property int status: picture.status
    signal clicked()

    implicitWidth: pictureWidth
    implicitHeight: picture.status === Image.Ready && picture.implicitWidth > 0
                    ? Math.round(pictureWidth * picture.implicitHeight / picture.implicitWidth) : 160

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: "#EEF1F5"
        visible: picture.status !== Image.Ready
        BusyIndicatorSmall {
            anchors.centerIn: parent
            running: picture.status === Image.Loading
        }
    }
    CachedImage {
        id: picture
        anchors.fill: parent
        url: body.url
        cornerRadius: 9
        sourceSize: Qt.size(Math.round(body.pictureWidth), 0)
        fillMode: Image.PreserveAspectCrop
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: body.clicked() }
}
