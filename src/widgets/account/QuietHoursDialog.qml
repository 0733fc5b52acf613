import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// "Khung giờ yên lặng": the daily period without notifications, start and end as hour and
// minute (the period may run over midnight). `saved(start, end)` in minutes after midnight.
Popup {
    id: dialog
    objectName: "quietHoursDialog"
    property int start: 22 * 60
    property int end: 7 * 60
    signal saved(int start, int end)

    function openWith(startMinutes, endMinutes) {
        start = startMinutes
        end = endMinutes
        startHour.value = Math.floor(startMinutes / 60)
        startMinute.value = startMinutes % 60
        endHour.value = Math.floor(endMinutes / 60)
        endMinute.value = endMinutes % 60
        open()
    }
    function save() {
        saved(startHour.value * 60 + startMinute.value, endHour.value * 60 + endMinute.value)
        close()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 340
    modal: true
    focus: true
    padding: 20
    background: Rectangle { radius: 16; color: Theme.surface }
    onOpened: startHour.forceActiveFocus()

    component TimeSpin: SpinBox {
        editable: true
        width: 86
        font.pixelSize: Theme.px(15)
        textFromValue: function(value) { return (value < 10 ? "0" : "") + value }
        valueFromText: function(text) { return parseInt(text, 10) || 0 }
        Accessible.role: Accessible.SpinBox
    }

    contentItem: Column {
        spacing: 14
        Accessible.role: Accessible.Dialog
        Accessible.name: "Khung giờ yên lặng"
        Text {
            text: "Khung giờ yên lặng"
            font.pointSize: 16 * 0.75
            font.bold: true
            color: Theme.text
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Không hiện thông báo trong khung giờ này mỗi ngày; số tin chưa đọc vẫn được đếm."
            color: Theme.textSecondary
            font.pointSize: 12 * 0.75
        }
        Grid {
            columns: 4
            spacing: 8
            verticalItemAlignment: Grid.AlignVCenter
            Text { text: "Từ"; width: 40; color: Theme.text }
            TimeSpin { id: startHour; objectName: "quietStartHour"; from: 0; to: 23; Accessible.name: "Giờ bắt đầu" }
            Text { text: ":"; color: Theme.text }
            TimeSpin { id: startMinute; objectName: "quietStartMinute"; from: 0; to: 59; Accessible.name: "Phút bắt đầu" }
            Text { text: "Đến"; width: 40; color: Theme.text }
            TimeSpin { id: endHour; objectName: "quietEndHour"; from: 0; to: 23; Accessible.name: "Giờ kết thúc" }
            Text { text: ":"; color: Theme.text }
            TimeSpin { id: endMinute; objectName: "quietEndMinute"; from: 0; to: 59; Accessible.name: "Phút kết thúc" }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            AppButton {
                objectName: "quietCancel"
                text: "Hủy"
                outlined: true
                onClicked: dialog.close()
                Keys.onReturnPressed: dialog.close()
            }
            AppButton {
                objectName: "quietSave"
                text: "Lưu"
                onClicked: dialog.save()
                Keys.onReturnPressed: dialog.save()
            }
        }
    }
}
