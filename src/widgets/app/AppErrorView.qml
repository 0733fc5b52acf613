import QtQuick
import KorviChat

// The placeholder of a list or page that failed to load, with a retry button.
Item {
    id: view
    property string message
    signal retry()

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(view.width > 0 ? view.width - 32 : 320, 420)
        spacing: 12
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cloud_off"
            size: 42
            color: Theme.hint
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: view.message
            color: Theme.textSecondary
            font.pointSize: 13.5 * 0.75
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            elevated: true
            iconName: "refresh"
            text: "Thử lại"
            onClicked: view.retry()
        }
    }
}
