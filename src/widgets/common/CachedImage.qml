import QtQuick
import KorviChat

// A network picture through the shared image cache, decoded at the size it is shown.
Image {
    id: image
    property string url
    // Rounded corners cut into the picture itself (-1: a circle); needs no shader effects.
    property int cornerRadius: 0
    source: url !== "" ? ImageCache.source(url, cornerRadius) : ""
    // The shared cache keeps decoded pictures; the engine's own cache would keep evicted ones.
    cache: false
    asynchronous: true
    fillMode: Image.PreserveAspectCrop
    sourceSize: Qt.size(Math.ceil(width), Math.ceil(height))
}
