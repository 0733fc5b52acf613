import QtQuick
import QtQuick.Controls
import KorviChat

// "Tắt thông báo": how long to mute; `chosen` gives the mute end, counted from the choice.
Dialog {
    id: dialog
    signal chosen(date end)
    // 31 December 9999, 00:00 UTC: muted until turned back on.
    readonly property date untilTurnedOn: new Date(Date.UTC(9999, 11, 31, 0, 0, 0))

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 360
    modal: true
    title: "Tắt thông báo"
    padding: 8

    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }
    contentItem: Column {
        Repeater {
            model: [
                { label: "Trong 1 giờ", seconds: 3600 },
                { label: "Trong 8 giờ", seconds: 28800 },
                { label: "Trong 24 giờ", seconds: 86400 },
                { label: "Đến khi mở lại", seconds: -1 }
            ]
            delegate: ItemDelegate {
                required property var modelData
                width: dialog.availableWidth
                height: 44
                Accessible.name: modelData.label
                contentItem: Row {
                    spacing: 12
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "notifications_off"; size: 20; color: Theme.textSecondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        font.pixelSize: 14
                        color: Theme.text
                    }
                }
                onClicked: {
                    const end = modelData.seconds < 0
                        ? dialog.untilTurnedOn
                        : new Date(Date.now() + modelData.seconds * 1000)
                    dialog.close()
                    dialog.chosen(end)
                }
            }
        }
    }
    footer: DialogButtonBox {
        background: null
        Button {
            text: "Hủy"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
