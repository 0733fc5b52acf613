import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// "Chi tiết tin nhắn": the message's bubble, its times and file, its edit history and, for own
// messages, who has read it. Rows that need no details show at once.
Popup {
    id: dialog
    property var message
    property bool own: false
    // Loads the details: answers a task whose result is {ok, value, error}.
    property var load: function(id) { return MessageInfo.loadDetails(id) }
    // Whether a reader is online now.
    property var isOnline: function(userId) {
        return AppContext.onlineUsers ? AppContext.onlineUsers.isOnline(userId) : false
    }

    property bool loading: false
    property bool failed: false
    property var details: null
    readonly property var versions: versionsOf(message, details)
    readonly property var infoRows: rowsOf(message, details)
    readonly property var _alive: ({ value: true })

    // The edit history, newest first: the current text, each edit, then the original.
    function versionsOf(m, d) {
        if (!m || !d || !d.edits || d.edits.length === 0) return []
        const edits = d.edits
        const k = edits.length
        const out = [{ label: "Hiện tại", at: edits[k - 1].editedAt, content: m.content, current: true }]
        for (let j = k - 1; j >= 1; --j)
            out.push({ label: "Sửa lần " + j, at: edits[j - 1].editedAt, content: edits[j].content, current: false })
        out.push({ label: "Bản gốc", at: m.sentAt, content: edits[0].content, current: false })
        return out
    }
    function rowsOf(m, d) {
        if (!m) return []
        const rows = []
        if (!own) rows.push({ label: "Người gửi", value: m.senderName })
        rows.push({ label: "Gửi lúc", value: UiText.dateTimeOf(m.sentAt) })
        if (d && d.editedAt != null) rows.push({ label: "Sửa lúc", value: UiText.dateTimeOf(d.editedAt) })
        if (d && d.pinnedAt != null)
            rows.push({ label: "Ghim lúc", value: UiText.dateTimeOf(d.pinnedAt) + " - " + d.pinnedByName })
        const list = m.attachments
        if (list.length >= 2) {
            let total = 0
            for (let i = 0; i < list.length; ++i) total += list[i].sizeBytes
            rows.push({ label: "File", value: list.length + " ảnh/video - " + UiText.fileSize(total) })
        } else if (list.length === 1 && list[0].durationMs == null) {
            rows.push({ label: "File", value: list[0].fileName
                        + (list[0].sizeBytes > 0 ? " - " + UiText.fileSize(list[0].sizeBytes) : "") })
        }
        return rows
    }
    function reload() {
        if (!message) return
        loading = true
        failed = false
        const alive = _alive
        load(message.id).then(function(result) {
            if (!alive.value) return
            dialog.loading = false
            if (result && result.ok) dialog.details = result.value
            else dialog.failed = true
        })
    }

    Component.onCompleted: reload()
    Component.onDestruction: _alive.value = false

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 32 : 460)
    height: Math.min(640, parent ? parent.height - 32 : 640, body.contentHeight + 72)
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 16; color: Theme.surface }

    contentItem: Item {
        Item {
            id: header
            width: parent.width
            height: 56
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "Chi tiết tin nhắn"
                color: Theme.text
                font.pointSize: 17 * 0.75
                font.weight: Font.DemiBold
            }
            RoundIconButton {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                tooltip: "Đóng"
                onClicked: dialog.close()
            }
        }
        Flickable {
            id: body
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: column.implicitHeight + 20
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                x: 20
                width: body.width - 40
                spacing: 14

                MessageBubble {
                    objectName: "detailsBubble"
                    width: column.width
                    message: dialog.message
                    own: dialog.own
                    maxWidth: 360
                    canOpenAttachment: false
                    canOpenContact: false
                    canShowDetails: false
                    canShowReactions: false
                    enabled: false
                }

                Column {
                    objectName: "infoRows"
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: dialog.infoRows
                        delegate: Row {
                            required property var modelData
                            spacing: 8
                            Text {
                                width: 84
                                text: modelData.label
                                color: Theme.text
                                font.bold: true
                                font.pointSize: 13 * 0.75
                            }
                            TextEdit {
                                width: column.width - 92
                                readOnly: true
                                selectByMouse: true
                                text: modelData.value
                                color: Theme.text
                                wrapMode: TextEdit.Wrap
                                font.pointSize: 13 * 0.75
                            }
                        }
                    }
                }

                // Edit history
                Column {
                    objectName: "editHistory"
                    visible: dialog.versions.length > 0
                    width: parent.width
                    spacing: 8
                    Text {
                        text: "LỊCH SỬ CHỈNH SỬA (" + (dialog.details ? dialog.details.edits.length : 0) + ")"
                        color: Theme.textSecondary
                        font.bold: true
                        font.pointSize: 12 * 0.75
                    }
                    Repeater {
                        model: dialog.versions
                        delegate: Item {
                            required property var modelData
                            required property int index
                            width: column.width
                            height: versionColumn.implicitHeight + 12
                            // The timeline: a dot per version, joined down to the last one.
                            Rectangle {
                                visible: index < dialog.versions.length - 1
                                x: 5
                                y: 12
                                width: 2
                                height: parent.height
                                color: Theme.outline
                            }
                            Rectangle {
                                x: 0
                                y: 3
                                width: 12
                                height: 12
                                radius: 6
                                color: modelData.current ? Theme.primary : Theme.surface
                                border.width: 2
                                border.color: modelData.current ? Theme.primary : Theme.hint
                            }
                            Column {
                                id: versionColumn
                                x: 22
                                width: parent.width - 22
                                spacing: 4
                                Text {
                                    objectName: "versionLabel"
                                    textFormat: Text.StyledText
                                    text: "<b>" + modelData.label + "</b>  " + UiText.dateTimeOf(modelData.at)
                                    color: Theme.text
                                    font.pointSize: 12.5 * 0.75
                                }
                                Rectangle {
                                    width: parent.width
                                    height: versionText.implicitHeight + 16
                                    radius: 8
                                    color: modelData.current ? "#DBE9FF" : "#F1F4F8"
                                    TextEdit {
                                        id: versionText
                                        x: 10
                                        y: 8
                                        width: parent.width - 20
                                        readOnly: true
                                        selectByMouse: true
                                        text: modelData.content
                                        color: Theme.text
                                        wrapMode: TextEdit.Wrap
                                        font.pointSize: 13.5 * 0.75
                                    }
                                }
                            }
                        }
                    }
                }

                // Readers of an own message
                Column {
                    objectName: "readers"
                    visible: dialog.own
                    width: parent.width
                    spacing: 8
                    BusyIndicatorSmall {
                        anchors.horizontalCenter: parent.horizontalCenter
                        running: dialog.loading
                    }
                    Column {
                        visible: dialog.failed && !dialog.loading
                        width: parent.width
                        spacing: 6
                        Text {
                            objectName: "readersError"
                            text: "Không tải được danh sách đã xem"
                            color: Theme.danger
                            font.pointSize: 13 * 0.75
                        }
                        AppButton {
                            objectName: "readersRetry"
                            outlined: true
                            height: 34
                            fontPx: 13
                            iconName: "refresh"
                            text: "Thử lại"
                            onClicked: dialog.reload()
                        }
                    }
                    Text {
                        visible: !!dialog.details && dialog.details.readBy.length > 0
                        text: "ĐÃ XEM (" + (dialog.details ? dialog.details.readBy.length : 0) + ")"
                        color: Theme.textSecondary
                        font.bold: true
                        font.pointSize: 12 * 0.75
                    }
                    Repeater {
                        model: dialog.details ? dialog.details.readBy : []
                        delegate: Row {
                            required property var modelData
                            spacing: 10
                            UserAvatar {
                                anchors.verticalCenter: parent.verticalCenter
                                radius: 18
                                name: modelData.displayName
                                imageUrl: modelData.avatarUrl
                                online: dialog.isOnline(modelData.userId)
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.displayName
                                color: Theme.text
                                font.pointSize: 14 * 0.75
                            }
                        }
                    }
                }
            }
        }
    }
}
