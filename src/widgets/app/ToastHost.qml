import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// Holds the single visible toast of the window; a new toast replaces the one shown.
Item {
    id: host
    anchors.fill: parent
    z: 10000

    // Settable so that tests need not wait the real durations.
    property int errorDurationMs: 3600
    property int durationMs: 2400
    // For tests and tools: the toast on screen, if any.
    property Item current: null

    function present(message, error, icon) {
        if (current) current.dismiss()
        current = toastComponent.createObject(host, { message: message, error: error, iconName: icon })
    }

    Component.onCompleted: AppToast.host = host
    Component.onDestruction: if (AppToast.host === host) AppToast.host = null

    Component {
        id: toastComponent
        Rectangle {
            id: toast
            property string message
            property bool error: false
            property string iconName
            property bool leaving: false
            // Fixed when shown: the duration counts from this toast's own showing.
            readonly property int durationMs: error ? host.errorDurationMs : host.durationMs

            readonly property int leftMargin: Math.max(16, host.width - 376)
            x: leftMargin
            width: host.width - leftMargin - 16
            height: row.implicitHeight + 24
            y: host.height - height - 16
            radius: 13
            color: Theme.toastBackground
            opacity: 0
            Accessible.role: Accessible.AlertMessage
            Accessible.name: message

            Rectangle { // the toast's shadow
                z: -1
                anchors.fill: parent
                anchors.topMargin: 3
                anchors.bottomMargin: -4
                anchors.leftMargin: -1
                anchors.rightMargin: -1
                radius: parent.radius + 1
                color: "#30000000"
            }

            function dismiss() {
                if (leaving) return
                leaving = true
                if (host.current === toast) host.current = null
                exit.start()
            }

            Row {
                id: row
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 10
                AppIcon {
                    objectName: "toastIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 20
                    name: toast.iconName ? toast.iconName
                                         : (toast.error ? "error_outline" : "check_circle_outline")
                    color: toast.error ? Theme.danger : Theme.success
                }
                Text {
                    width: row.width - 30
                    anchors.verticalCenter: parent.verticalCenter
                    text: toast.message
                    color: "white"
                    font.pointSize: 13.5 * 0.75 // 13.5 logical pixels
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
            }

            NumberAnimation on opacity { to: 1; duration: 150; running: true }
            SequentialAnimation {
                id: exit
                NumberAnimation { target: toast; property: "opacity"; to: 0; duration: 150 }
                ScriptAction { script: toast.destroy() }
            }
            Timer {
                interval: toast.durationMs
                running: true
                onTriggered: toast.dismiss()
            }
        }
    }
}
