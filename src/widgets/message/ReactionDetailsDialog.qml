import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// Who reacted to a message, filtered by emoji. Loads once when opened.
Popup {
    id: dialog
    property string messageId
    property string initialEmoji
    // Loads the reactors: answers a task whose result is {ok, value, error}.
    property var load: function(id) { return MessageInfo.loadReactions(id) }

    property bool loading: true
    property string error
    property var reactors: []
    property string selected: ""
    readonly property var emojiCounts: {
        const order = []
        const counts = {}
        for (let i = 0; i < reactors.length; ++i) {
            const e = reactors[i].emoji
            if (counts[e] === undefined) { counts[e] = 0; order.push(e) }
            counts[e]++
        }
        return order.map(e => ({ emoji: e, count: counts[e] }))
    }
    readonly property var shown: selected === "" ? reactors : reactors.filter(r => r.emoji === selected)
    readonly property var _alive: ({ value: true })

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 16; color: Theme.surface }

    Component.onCompleted: {
        selected = initialEmoji
        const alive = _alive
        load(messageId).then(function(result) {
            if (!alive.value) return
            dialog.loading = false
            if (result && result.ok) {
                dialog.reactors = result.value
                if (!dialog.emojiCounts.some(c => c.emoji === dialog.selected)) dialog.selected = ""
            } else {
                dialog.error = result && result.error ? result.error : "Không tải được danh sách cảm xúc"
            }
        })
    }
    Component.onDestruction: _alive.value = false

    contentItem: Column {
        spacing: 12
        Text {
            text: "Cảm xúc"
            color: Theme.text
            font.pointSize: 18 * 0.75
            font.weight: Font.DemiBold
        }
        Item {
            width: 380
            height: 360
            BusyIndicatorSmall {
                anchors.centerIn: parent
                running: dialog.loading
            }
            Text {
                objectName: "reactionsError"
                visible: !dialog.loading && dialog.error !== ""
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.error
                color: Theme.danger
                wrapMode: Text.Wrap
                font.pointSize: 13.5 * 0.75
            }
            Column {
                visible: !dialog.loading && dialog.error === ""
                anchors.fill: parent
                spacing: 10
                Flickable {
                    width: parent.width
                    height: 34
                    contentWidth: chips.implicitWidth
                    clip: true
                    Row {
                        id: chips
                        objectName: "reactionFilterChips"
                        spacing: 6
                        Repeater {
                            model: [{ emoji: "", label: "Tất cả " + dialog.reactors.length }]
                                   .concat(dialog.emojiCounts.map(c => ({ emoji: c.emoji, label: c.emoji + " " + c.count })))
                            delegate: Rectangle {
                                required property var modelData
                                readonly property bool current: dialog.selected === modelData.emoji
                                height: 32
                                width: chipLabel.implicitWidth + 24
                                radius: 16
                                color: current ? "#DBE9FF" : "#F1F4F8"
                                border.color: current ? Theme.primary : "transparent"
                                Text {
                                    id: chipLabel
                                    anchors.centerIn: parent
                                    text: modelData.label
                                    color: current ? Theme.primary : Theme.text
                                    font.pointSize: 13 * 0.75
                                    font.weight: current ? Font.DemiBold : Font.Normal
                                }
                                TapHandler { onTapped: dialog.selected = modelData.emoji }
                            }
                        }
                    }
                }
                ListView {
                    objectName: "reactorList"
                    width: parent.width
                    height: parent.height - 44
                    clip: true
                    model: dialog.shown
                    delegate: Item {
                        required property var modelData
                        width: ListView.view.width
                        height: 48
                        UserAvatar {
                            anchors.verticalCenter: parent.verticalCenter
                            radius: 18
                            name: modelData.displayName
                            imageUrl: modelData.avatarUrl
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 46
                            width: parent.width - 46 - 40
                            text: modelData.displayName
                            color: Theme.text
                            font.pointSize: 14 * 0.75
                            elide: Text.ElideRight
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.right: parent.right
                            text: modelData.emoji
                            font.family: "Noto Color Emoji"
                            font.pixelSize: 22
                        }
                    }
                }
            }
        }
        AppButton {
            anchors.right: parent.right
            text: "Đóng"
            outlined: true
            onClicked: dialog.close()
        }
    }
}
