import QtQuick
import KorviChat

// The reply strip the desktop composer shows above its field.
Item {
    id: panel
    property var message: null
    signal cancelled()

    implicitHeight: preview.implicitHeight + 8
    implicitWidth: preview.implicitWidth + 24

    ReplyPreview {
        id: preview
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        message: panel.message
        cancelTooltip: "Bỏ trả lời"
        onCancelled: panel.cancelled()
    }
}
