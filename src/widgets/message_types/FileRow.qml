import QtQuick
import KorviChat

// An attachment as a row: type icon, file name (with search marks) and size.
Item {
    id: row
    property string fileName
    property string contentType
    property real sizeBytes: 0
    property string searchQuery
    property real maxWidth: 280
    signal clicked()

    implicitWidth: Math.min(maxWidth, 40 + 10 + Math.max(name.implicitWidth, size.implicitWidth) + 4)
    implicitHeight: Math.max(40, texts.implicitHeight)

    FileTypeIcon {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        size: 40
        fileName: row.fileName
        contentType: row.contentType
    }
    Column {
        id: texts
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        HighlightText {
            id: name
            objectName: "fileName"
            width: parent.width
            plainText: row.fileName
            query: row.searchQuery
            color: Theme.text
            font.pointSize: 14 * 0.75
            font.weight: Font.DemiBold
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            id: size
            visible: row.sizeBytes > 0
            text: UiText.fileSize(row.sizeBytes)
            color: Theme.textSecondary
            font.pointSize: 12 * 0.75
        }
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: row.clicked() }
}
