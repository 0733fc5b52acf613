import QtQuick
import KorviChat

// The quoted message of a reply: a blue bar, the quoted sender and up to two lines of text.
Rectangle {
    id: box
    property string senderName
    property string content
    // Inside a tinted (own) bubble the ground is light blue, otherwise light grey.
    property bool tinted: false
    property real maxWidth: 300

    implicitWidth: Math.min(maxWidth, Math.max(nameLabel.implicitWidth, textLabel.implicitWidth) + 20)
    implicitHeight: column.implicitHeight + 12
    radius: 6
    color: tinted ? "#C9DDFB" : "#EEF1F5"
    border.width: 0.5
    border.color: tinted ? "#B3CDF3" : Theme.outline
    clip: true

    Rectangle {
        width: 3
        height: parent.height
        color: Theme.primary
        radius: 1
    }
    Column {
        id: column
        x: 11
        y: 6
        width: box.width - 19
        spacing: 2
        Text {
            id: nameLabel
            width: Math.min(implicitWidth, parent.width)
            text: box.senderName
            color: Theme.primaryDark
            font.bold: true
            font.pointSize: 11 * 0.75 * Theme.textScale
            elide: Text.ElideRight
        }
        Text {
            id: textLabel
            objectName: "quotedText"
            width: Math.min(implicitWidth, parent.width)
            text: box.content !== "" ? box.content : "File đính kèm"
            color: Theme.textSecondary
            font.pointSize: 12.5 * 0.75 * Theme.textScale
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
