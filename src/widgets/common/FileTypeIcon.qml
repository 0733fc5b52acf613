import QtQuick
import KorviChat

// The tinted square that tells a file's type at a glance.
Rectangle {
    id: icon
    property string fileName
    property string contentType
    property int size: 40
    readonly property var fileType: UiText.fileTypeOf(fileName, contentType)

    width: size
    height: size
    radius: 0.22 * size
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
    readonly property color tint: fileType.color

    AppIcon {
        anchors.centerIn: parent
        size: Math.round(icon.size * 0.56)
        name: icon.fileType.icon
        color: icon.tint
    }
}
