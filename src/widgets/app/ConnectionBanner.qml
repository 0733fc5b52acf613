import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The thin bar at the top of lists and chats while the real-time connection is down.
// bannerState follows ConnectionBannerVM.state: 0 hidden, 1 connecting, 2 offline.
Item {
    id: root

    property int bannerState: 0
    readonly property bool shown: bannerState !== 0
    // The text stays while the bar collapses, so it does not blank out mid-animation.
    property int shownState: 1

    // One banner of the window says its changes aloud; the others only show them.
    property bool announces: true

    onBannerStateChanged: {
        if (bannerState === 0) return
        shownState = bannerState
        if (announces) announcer.say(textOf(bannerState))
    }
    Component.onCompleted: if (bannerState !== 0) shownState = bannerState
    function textOf(state) { return state === 2 ? "Không có mạng" : "Đang kết nối..." }

    // On the window's content, so that a banner on a page that is not in front is still heard.
    LiveAnnouncer {
        id: announcer
        objectName: "connectionAnnouncer"
        parent: root.Window.contentItem ? root.Window.contentItem : root
    }

    implicitWidth: parent ? parent.width : 320
    implicitHeight: shown ? 30 : 0
    height: implicitHeight
    clip: true
    visible: height > 0

    Behavior on implicitHeight {
        NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 30
        color: Theme.surface

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.outline
        }

        BannerRow {
            objectName: "connectingRow"
            opacity: root.shownState === 1 ? 1 : 0
            text: root.textOf(1)
            indicator: BusyIndicator {
                width: 14
                height: 14
                running: root.shown && root.shownState === 1
                palette.dark: Theme.primary
            }
        }

        BannerRow {
            objectName: "offlineRow"
            opacity: root.shownState === 2 ? 1 : 0
            text: root.textOf(2)
            indicator: AppIcon {
                name: "cloud_off"
                size: 14
                color: Theme.textSecondary
            }
        }
    }

    component BannerRow: Item {
        id: row
        property alias text: label.text
        property alias indicator: holder.data
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        visible: opacity > 0
        Accessible.role: Accessible.StatusBar
        Accessible.name: label.text

        Behavior on opacity {
            NumberAnimation { duration: 150 }
        }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 8

            Item {
                id: holder
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
            }

            Text {
                id: label
                width: parent.width - holder.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pointSize: 12.5
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
