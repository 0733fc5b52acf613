import QtQuick

// A single-colour icon from the bundled SVG set, tinted to `color`.
Image {
    id: root
    property string name
    property color color: "black"
    property int size: 24
    width: size
    height: size
    sourceSize: Qt.size(size * 2, size * 2)
    source: name ? "image://icon/" + name + "/" + color : ""
    smooth: true
}
