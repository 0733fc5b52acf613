import QtQuick
import KorviChat

// The line under an own message: sending, failed (with retry and discard) or the delivery stage.
Item {
    id: status
    property var message
    property int stage: DeliveryStages.DeliveryStage.Sent
    property string label
    readonly property bool sending: message && message.sendStatus === ModelEnums.MessageSendStatus.Sending
    readonly property bool failed: message && message.sendStatus === ModelEnums.MessageSendStatus.Failed
    // What the line shows, for hosts and tests: "sending", "failed" or "delivered".
    readonly property string mode: sending ? "sending" : failed ? "failed" : "delivered"

    signal retry()
    signal discard()
    signal details()

    implicitWidth: row.implicitWidth
    implicitHeight: 18

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        // Sending
        SendingSpinner {
            visible: status.sending
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: status.sending
            anchors.verticalCenter: parent.verticalCenter
            text: "Đang gửi"
            color: Theme.textSecondary
            font.pointSize: 11 * 0.75 * Theme.textScale
        }

        // Failed
        AppIcon {
            visible: status.failed
            anchors.verticalCenter: parent.verticalCenter
            name: "error"
            size: 14
            color: Theme.danger
        }
        Text {
            visible: status.failed
            anchors.verticalCenter: parent.verticalCenter
            text: "Gửi không thành công"
            color: Theme.danger
            font.bold: true
            font.pointSize: 11 * 0.75 * Theme.textScale
        }
        Item { visible: status.failed; width: 4; height: 1 }
        Row {
            objectName: "retryLink"
            visible: status.failed
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "refresh"; size: 13; color: Theme.primary }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Thử lại"
                color: Theme.primary
                font.pointSize: 11 * 0.75 * Theme.textScale
                font.weight: Font.DemiBold
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: status.retry() }
        }
        Item { visible: status.failed; width: 4; height: 1 }
        Text {
            objectName: "discardLink"
            visible: status.failed
            anchors.verticalCenter: parent.verticalCenter
            text: "Xoá"
            color: Theme.textSecondary
            font.pointSize: 11 * 0.75 * Theme.textScale
            font.weight: Font.DemiBold
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: status.discard() }
        }

        // Delivered: one check circle when sent, two when received or seen.
        Item {
            visible: status.mode === "delivered"
            anchors.verticalCenter: parent.verticalCenter
            width: status.stage === DeliveryStages.DeliveryStage.Sent ? 14 : 19
            height: 14
            readonly property bool seen: status.stage === DeliveryStages.DeliveryStage.Seen
            AppIcon {
                name: parent.seen ? "check_circle" : "check_circle_outline"
                size: 14
                color: parent.seen ? Theme.primary : Theme.hint
            }
            Rectangle {
                visible: status.stage !== DeliveryStages.DeliveryStage.Sent
                x: 5
                width: 14
                height: 14
                radius: 7
                color: Theme.background
                AppIcon {
                    name: parent.parent.seen ? "check_circle" : "check_circle_outline"
                    size: 14
                    color: parent.parent.seen ? Theme.primary : Theme.hint
                }
            }
        }
        Text {
            objectName: "deliveryLabel"
            visible: status.mode === "delivered"
            anchors.verticalCenter: parent.verticalCenter
            text: status.label
            color: Theme.textSecondary
            font.pointSize: 11 * 0.75 * Theme.textScale
        }
    }
    TapHandler {
        enabled: status.mode === "delivered"
        onTapped: status.details()
    }
}
