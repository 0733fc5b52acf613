import QtQuick
import KorviChat

// Text with every accent-insensitive match of `query` on a yellow ground.
Text {
    id: label
    property string plainText
    property string query
    property color markColor: Qt.rgba(1, 0xEB / 255, 0x3B / 255, 0.8)
    readonly property var ranges: query.trim() === "" ? [] : UiText.searchRanges(plainText, query)
    readonly property bool marked: ranges.length > 0

    textFormat: marked ? Text.RichText : Text.PlainText
    text: marked ? UiText.highlightHtml(plainText, query, markColor.toString()) : plainText
    wrapMode: Text.Wrap
}
