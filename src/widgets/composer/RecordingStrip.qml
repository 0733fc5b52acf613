import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The row shown while a voice note records: "Huỷ" at the left, the recording timer (a red dot
// full in the first half of every second, faint in the second, and the time in "mm:ss") in
// the middle, and the finish button at the right.
Item {
    id: strip
    property var recorder: null
    property bool running: false
    property string finishLabel
    // Only the timer: the host draws its own cancel and finish.
    property bool timerOnly: false
    property int elapsedMs: 0
    signal cancelRequested()
    signal finishRequested()

    // Shows why a recording did not start; answers whether it did.
    function reportStart(result) {
        if (result === "started") return true
        if (result === "permissionJustGranted") AppToast.show("Đã cấp quyền dùng micro")
        else if (result === "permissionDenied") AppToast.show("Chưa được cấp quyền dùng micro", { error: true })
        return false
    }

    implicitHeight: 40
    Timer {
        interval: 250
        repeat: true
        triggeredOnStart: true
        running: strip.running
        onTriggered: strip.elapsedMs = strip.recorder ? Number(strip.recorder.elapsed) : 0
    }
    AbstractButton {
        id: cancelButton
        objectName: "recordingCancel"
        visible: !strip.timerOnly
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        height: 36
        hoverEnabled: true
        leftPadding: 10
        rightPadding: 12
        Accessible.role: Accessible.Button
        Accessible.name: "Huỷ"
        onClicked: strip.cancelRequested()
        background: Rectangle {
            radius: 18
            color: cancelButton.hovered ? "#FDECEC" : "transparent"
        }
        contentItem: Row {
            spacing: 6
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "delete_outline"
                size: 20
                color: Theme.danger
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Huỷ"
                color: Theme.danger
                font.pixelSize: 14
            }
        }
        FocusRing { radius: 18; visible: cancelButton.visualFocus }
    }
    Row {
        anchors.centerIn: parent
        spacing: 8
        Rectangle {
            objectName: "recordingDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: Theme.danger
            opacity: strip.elapsedMs % 1000 < 500 ? 1 : 0.3
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        Text {
            objectName: "recordingTimer"
            text: UiText.duration(strip.elapsedMs)
            color: Theme.text
            font.pixelSize: 15
            Accessible.role: Accessible.StaticText
            Accessible.name: "Đang ghi âm " + text
        }
    }
    RoundIconButton {
        id: finishButton
        objectName: "recordingSend"
        visible: !strip.timerOnly
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        iconName: "send"
        iconSize: 20
        iconColor: "white"
        tooltip: strip.finishLabel
        background: Rectangle {
            radius: width / 2
            color: finishButton.hovered ? Theme.primaryDark : Theme.primary
        }
        onClicked: strip.finishRequested()
    }
}
