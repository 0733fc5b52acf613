import QtQuick
import KorviChat

// A file name whose ending stays readable: a long stem is cut in its middle, keeping its last
// three characters and the extension ("bao-cao-thang…024.pdf").
Item {
    id: name
    property string fileName
    property color color: Theme.text
    property real pointSize: 13 * 0.75
    property int weight: Font.Medium

    readonly property int dot: fileName.lastIndexOf(".")
    readonly property string stem: dot > 0 ? fileName.substring(0, dot) : fileName
    readonly property string extension: dot > 0 ? fileName.substring(dot) : ""
    readonly property string tail: (stem.length >= 7 ? stem.substring(stem.length - 3) : "") + extension
    readonly property string head: stem.length >= 7 ? stem.substring(0, stem.length - 3) : stem

    implicitHeight: headText.implicitHeight
    implicitWidth: headText.implicitWidth + tailText.implicitWidth
    Accessible.role: Accessible.StaticText
    Accessible.name: fileName

    Text {
        id: headText
        objectName: "head"
        anchors.left: parent.left
        width: Math.min(implicitWidth, name.width - tailText.implicitWidth)
        text: name.head
        elide: Text.ElideRight
        maximumLineCount: 1
        color: name.color
        font.pointSize: name.pointSize
        font.weight: name.weight
    }
    Text {
        id: tailText
        objectName: "tail"
        anchors.left: headText.right
        text: name.tail
        color: name.color
        font.pointSize: name.pointSize
        font.weight: name.weight
    }
}
