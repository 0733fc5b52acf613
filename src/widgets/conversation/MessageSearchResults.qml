import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The results of the search over every message, grouped by conversation with the newest match
// first and the matched words marked. A click, Enter or Space opens the message in its chat.
Item {
    id: results
    property var vm: null
    // Called with (conversationId, message) to show the message in its conversation.
    property var showMessage: null
    readonly property alias view: list
    readonly property color markColor: Qt.rgba(1, 0xEB / 255, 0x3B / 255, 0.8)

    function openRow(row) {
        if (!vm) return
        const m = vm.open(row)
        if (!m || !showMessage) return
        showMessage(m.conversationId, m)
    }
    // "HH:mm" today, else "dd/MM/yyyy".
    function timeLabel(at) {
        if (!at) return ""
        const now = new Date()
        const today = at.getFullYear() === now.getFullYear() && at.getMonth() === now.getMonth()
                      && at.getDate() === now.getDate()
        return Qt.formatDateTime(at, today ? "HH:mm" : "dd/MM/yyyy")
    }
    function marked(text) {
        return UiText.highlightWordsHtml(text, vm ? vm.terms : [], markColor.toString())
    }
    readonly property string status: {
        if (!vm) return ""
        if (vm.indexing) return "Đang chuẩn bị tìm kiếm tin nhắn cũ..."
        if (vm.isSearching) return "Đang tìm..."
        if (vm.isPaging) return vm.resultCount + " kết quả · đang tải tin nhắn cũ hơn..."
        return vm.resultCount > 0 ? vm.resultCount + " kết quả" : ""
    }

    Text {
        id: statusLine
        objectName: "searchStatus"
        x: 16
        width: parent.width - 32
        height: text === "" ? 0 : 24
        verticalAlignment: Text.AlignVCenter
        text: results.status
        color: Theme.textSecondary
        font.pointSize: 12 * 0.75
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Column {
        anchors.centerIn: parent
        visible: !!results.vm && !results.vm.isSearching && list.count === 0
        spacing: 8
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "search"; size: 42; color: Theme.hint
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Không tìm thấy tin nhắn"
            font.pixelSize: 14
            color: Theme.textSecondary
        }
    }

    ListView {
        id: list
        objectName: "messageSearchRows"
        anchors.top: statusLine.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: results.vm ? results.vm.results : null
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        Accessible.role: Accessible.List
        Accessible.name: "Kết quả tìm tin nhắn"
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 1) currentIndex = 1
        Keys.onReturnPressed: results.openRow(currentIndex)
        Keys.onEnterPressed: results.openRow(currentIndex)
        Keys.onSpacePressed: results.openRow(currentIndex)
        footer: Item { width: 1; height: 12 }
        delegate: Loader {
            id: rowLoader
            required property int index
            required property bool isHeading
            required property string conversationName
            required property string senderName
            required property string senderAvatarUrl
            required property var sentAt
            required property string text
            required property string fileNames
            required property int hits
            width: ListView.view.width
            sourceComponent: isHeading ? heading : hit

            Component {
                id: heading
                Rectangle {
                    height: 34
                    color: Theme.background
                    Accessible.role: Accessible.Heading
                    Accessible.name: rowLoader.conversationName + ", " + rowLoader.hits + " kết quả"
                    Text {
                        x: 16
                        width: parent.width - 60
                        anchors.verticalCenter: parent.verticalCenter
                        text: rowLoader.conversationName
                        font.pointSize: 13 * 0.75
                        font.weight: Font.DemiBold
                        color: Theme.primary
                        elide: Text.ElideRight
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: rowLoader.hits
                        font.pointSize: 12 * 0.75
                        color: Theme.textSecondary
                    }
                }
            }
            Component {
                id: hit
                Rectangle {
                    id: hitRow
                    readonly property bool current: rowLoader.ListView.isCurrentItem
                    height: Math.max(60, body.height + 20)
                    color: hover.hovered ? "#F1F4F8" : current && list.activeFocus ? "#E3EEFD" : "transparent"
                    Accessible.role: Accessible.ListItem
                    Accessible.name: rowLoader.senderName + ", " + results.timeLabel(rowLoader.sentAt) + ": "
                                     + rowLoader.text + (rowLoader.fileNames !== "" ? ", tệp " + rowLoader.fileNames : "")
                    Accessible.onPressAction: results.openRow(rowLoader.index)
                    FocusRing { inset: 2; visible: hitRow.current && list.activeFocus }
                    UserAvatar {
                        id: avatar
                        x: 12
                        y: 10
                        radius: 18
                        imageUrl: rowLoader.senderAvatarUrl
                        name: rowLoader.senderName
                    }
                    Column {
                        id: body
                        anchors.left: avatar.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        y: 10
                        spacing: 2
                        Item {
                            width: parent.width
                            height: senderLine.height
                            Text {
                                id: senderLine
                                width: parent.width - when.width - 8
                                textFormat: Text.RichText
                                text: results.marked(rowLoader.senderName)
                                font.pointSize: 13 * 0.75
                                font.weight: Font.DemiBold
                                color: Theme.text
                                elide: Text.ElideRight
                            }
                            Text {
                                id: when
                                anchors.right: parent.right
                                text: results.timeLabel(rowLoader.sentAt)
                                font.pointSize: 11.5 * 0.75
                                color: Theme.textSecondary
                            }
                        }
                        Text {
                            objectName: "hitText"
                            visible: rowLoader.text !== ""
                            width: parent.width
                            textFormat: Text.RichText
                            text: results.marked(rowLoader.text)
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            font.pointSize: 13 * 0.75
                            color: Theme.textSecondary
                        }
                        Row {
                            visible: rowLoader.fileNames !== ""
                            width: parent.width
                            spacing: 6
                            FileTypeIcon {
                                fileName: rowLoader.fileNames.split("\n")[0]
                                size: 18
                            }
                            Text {
                                width: parent.width - 24
                                textFormat: Text.RichText
                                text: results.marked(rowLoader.fileNames)
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.pointSize: 12.5 * 0.75
                                color: Theme.text
                            }
                        }
                    }
                    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                    TapHandler {
                        onTapped: {
                            list.currentIndex = rowLoader.index
                            results.openRow(rowLoader.index)
                        }
                    }
                }
            }
        }
    }
}
