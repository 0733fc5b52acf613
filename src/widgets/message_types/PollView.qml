import QtQuick
import KorviChat

// A poll inside its bubble: question, status, one bar per option. Votes go out as the new
// choice through `voteRequested`; the poll changes only when the server reports it.
Item {
    id: pollView
    property var poll
    property string currentUserId
    property bool own: false
    property bool conversationLocked: false
    readonly property bool votable: !!poll && !poll.isClosed && !conversationLocked
    readonly property var options: poll ? poll.options : []

    signal voteRequested(var optionIds)
    signal closeRequested()
    signal votersRequested()

    implicitWidth: 260
    implicitHeight: column.implicitHeight + 16

    function chosenIds() {
        const out = []
        for (let i = 0; i < options.length; ++i)
            if (options[i].voterIds.indexOf(currentUserId) >= 0) out.push(options[i].id)
        return out
    }
    // The choice after tapping an option.
    function choiceAfterTap(optionId) {
        const chosen = chosenIds()
        if (poll.allowMultiple) {
            const at = chosen.indexOf(optionId)
            if (at >= 0) chosen.splice(at, 1)
            else chosen.push(optionId)
            return chosen
        }
        return chosen.length === 1 && chosen[0] === optionId ? [] : [optionId]
    }

    Column {
        id: column
        x: 8
        y: 8
        width: parent.width - 16
        spacing: 6
        Row {
            spacing: 6
            AppIcon { name: "poll"; size: 18; color: Theme.primary }
            Text {
                width: column.width - 24
                text: pollView.poll ? pollView.poll.question : ""
                color: Theme.text
                font.bold: true
                font.pointSize: 14.5 * 0.75
                wrapMode: Text.Wrap
            }
        }
        Text {
            objectName: "pollStatus"
            width: parent.width
            text: (!pollView.poll ? "" : pollView.poll.isClosed ? "Đã kết thúc"
                   : pollView.poll.allowMultiple ? "Chọn nhiều mục" : "Chọn một mục")
                  + " - " + (pollView.poll ? pollView.poll.voterCount : 0) + " người đã bình chọn"
            color: Theme.textSecondary
            font.pointSize: 12 * 0.75
            wrapMode: Text.Wrap
        }
        // One row per option position: a poll event replaces the records, not the rows, so the
        // keyboard focus stays on the option just chosen and the rows never stand stacked
        // unplaced for a frame (where one click would reach two of them).
        Repeater {
            model: pollView.options.length
            delegate: Rectangle {
                id: optionRow
                required property int index
                readonly property var option: pollView.options[index] || { id: "", text: "", voterIds: [] }
                readonly property int votes: option.voterIds.length
                readonly property bool mine: option.voterIds.indexOf(pollView.currentUserId) >= 0
                readonly property real share: pollView.poll.voterCount > 0 ? votes / pollView.poll.voterCount : 0
                objectName: "pollOption"
                width: column.width
                height: 36
                radius: 8
                activeFocusOnTab: pollView.votable
                Accessible.role: Accessible.CheckBox
                Accessible.name: option.text + ", " + votes + " người chọn"
                Accessible.checkable: true
                Accessible.checked: mine
                Accessible.onPressAction: vote()
                Accessible.onToggleAction: vote()
                function vote() {
                    if (pollView.votable) pollView.voteRequested(pollView.choiceAfterTap(option.id))
                }
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        event.accepted = true
                        vote()
                    }
                }
                FocusRing { visible: optionRow.activeFocus; radius: 8 }
                color: "#F1F4F8"
                border.width: mine ? 1.5 : 0
                border.color: Theme.primary
                Rectangle {
                    width: parent.width * optionRow.share
                    height: parent.height
                    radius: parent.radius
                    color: "#D3E3FB"
                }
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.right: count.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: optionRow.option.text
                    color: Theme.text
                    font.bold: optionRow.mine
                    font.pointSize: 13.5 * 0.75
                    elide: Text.ElideRight
                }
                Text {
                    id: count
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: optionRow.votes
                    color: Theme.textSecondary
                    font.pointSize: 12.5 * 0.75
                }
                HoverHandler { enabled: pollView.votable; cursorShape: Qt.PointingHandCursor }
                TapHandler {
                    enabled: pollView.votable
                    onTapped: optionRow.vote()
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 6
            AppButton {
                objectName: "pollVotersButton"
                height: 32
                outlined: true
                fontPx: 13
                text: "Xem chi tiết"
                enabled: pollView.poll && pollView.poll.voterCount > 0
                opacity: enabled ? 1 : 0.5
                onClicked: pollView.votersRequested()
            }
            AppButton {
                objectName: "closePollButton"
                visible: pollView.votable && pollView.own
                height: 32
                outlined: true
                fontPx: 13
                text: "Kết thúc bình chọn"
                onClicked: AppDialogs.showAppConfirm("Kết thúc", "Sau khi kết thúc sẽ không bình chọn được nữa.",
                                                     { title: "Kết thúc bình chọn" })
                           .then(function(ok) { if (ok) pollView.closeRequested() })
            }
        }
    }
}
