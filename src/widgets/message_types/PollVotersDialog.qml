import QtQuick
import QtQuick.Controls
import KorviChat

// Who chose what: per option a heading (text in capitals, " - ", count) and its voters with
// avatar and name from the conversation's participants; a voter no longer among them shows as
// "Người đã rời nhóm".
Dialog {
    id: dialog
    objectName: "pollVotersDialog"
    property var poll: null
    property var participants: []

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    title: poll ? poll.question : ""

    // Sections of the dialog: [{ heading, voters: [{ name, avatarUrl }] }].
    function sections(poll, participants) {
        if (!poll) return []
        const byId = {}
        for (let i = 0; i < participants.length; ++i) byId[participants[i].userId] = participants[i]
        return poll.options.map(function(option) {
            return {
                heading: option.text.toUpperCase() + " - " + option.voterIds.length,
                voters: option.voterIds.map(function(id) {
                    const p = byId[id]
                    return p ? { name: p.displayName, avatarUrl: p.avatarUrl, left: false }
                             : { name: "Người đã rời nhóm", avatarUrl: "", left: true }
                })
            }
        })
    }
    readonly property var shown: sections(poll, participants || [])

    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
        wrapMode: Text.Wrap
    }
    contentItem: ListView {
        id: list
        objectName: "pollVotersList"
        implicitHeight: Math.min(contentHeight, 420)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: "Người đã bình chọn"
        model: dialog.shown
        delegate: Column {
            required property var modelData
            width: list.width
            spacing: 4
            bottomPadding: 8
            Text {
                width: parent.width
                text: parent.modelData.heading
                color: Theme.textSecondary
                font.pixelSize: 12
                font.bold: true
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Repeater {
                model: parent.modelData.voters
                delegate: Row {
                    required property var modelData
                    spacing: 10
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.name
                    UserAvatar {
                        radius: 16
                        name: parent.modelData.left ? "" : parent.modelData.name
                        imageUrl: parent.modelData.avatarUrl
                    }
                    Text {
                        objectName: "pollVoterName"
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.name
                        color: Theme.text
                        font.pixelSize: 14
                    }
                }
            }
        }
    }
    footer: DialogButtonBox {
        background: null
        AppButton { text: "Đóng"; outlined: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
    }
}
