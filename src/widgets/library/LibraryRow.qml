import QtQuick
import KorviChat

// A file or link of the library as one row: the selection mark while selecting, the file-type
// icon or a link square, a title and a subtitle, and the day ("dd/MM") when asked for.
Rectangle {
    id: row
    property var item
    property bool selecting: false
    property bool selected: false
    property bool hovered: false
    property bool showDate: false

    readonly property var message: item ? item.message : null
    readonly property bool isLink: !!item && item.url !== undefined && item.url !== null
    readonly property var attachment: message && message.attachments.length > 0 ? message.attachments[0] : null
    readonly property string fileName: attachment ? attachment.fileName : ""
    // The link without its scheme, and its host (the whole link when it has none).
    readonly property string linkTitle: isLink ? String(item.url).replace(/^https?:\/\//i, "") : ""
    readonly property string linkHost: {
        if (!isLink) return ""
        const m = /^[a-z][a-z0-9+.-]*:\/\/([^\/?#:@]+)/i.exec(String(item.url))
        return m ? m[1] : String(item.url)
    }
    function pad(n) { return n < 10 ? "0" + n : "" + n }
    readonly property string dayText: {
        if (!message) return ""
        const d = new Date(message.sentAt)
        return pad(d.getDate()) + "/" + pad(d.getMonth() + 1)
    }

    implicitHeight: 56
    color: selected ? "#E3EEFD" : hovered ? "#0A000000" : "transparent"
    Behavior on color { ColorAnimation { duration: 100 } }

    Row {
        id: lead
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        LibraryCheck {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.selecting
            selected: row.selected
        }
        FileTypeIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: !row.isLink
            size: 36
            fileName: row.fileName
            contentType: row.attachment ? row.attachment.contentType : ""
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.isLink
            width: 36
            height: 36
            radius: 8
            color: "#E3EEFD"
            AppIcon { anchors.centerIn: parent; name: "link"; size: 20; color: Theme.primary }
        }
    }
    Column {
        anchors.left: lead.right
        anchors.leftMargin: 10
        anchors.right: date.visible ? date.left : parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        LibraryFileName {
            visible: !row.isLink
            width: parent.width
            fileName: row.fileName
        }
        Text {
            visible: row.isLink
            width: parent.width
            text: row.linkTitle
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.text
            font.pointSize: 13 * 0.75
            font.weight: Font.Medium
        }
        Text {
            width: parent.width
            text: row.isLink ? row.linkHost
                             : (row.attachment ? UiText.fileSize(row.attachment.sizeBytes) : "")
                               + " - " + (row.message ? row.message.senderName : "")
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.isLink ? Theme.primary : Theme.textSecondary
            font.pointSize: 11.5 * 0.75
        }
    }
    Text {
        id: date
        visible: row.showDate && !row.hovered
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.dayText
        color: Theme.hint
        font.pointSize: 11.5 * 0.75
    }
}
