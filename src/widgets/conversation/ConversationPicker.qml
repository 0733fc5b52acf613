import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// The forward picker: conversations and the company directory, searchable, any number of
// targets chosen in order, one note, then the send step run for each target in turn. Targets
// that failed stay chosen for another try; `done` gives the conversations sent to once every
// target succeeded.
Popup {
    id: dialog
    objectName: "conversationPicker"
    property string title: "Chuyển tiếp"
    property var preview: ({})
    property string currentConversationId
    // sendStep(conversationId, note): answers, through then(), whether sending there succeeded.
    property var sendStep: function(conversationId, note) { return false }
    property string pickerKey: "picker"
    signal done(var sent)

    ViewModelRef { id: pickerRef; kind: "ConversationPickerVM"; key: dialog.pickerKey }
    readonly property var vm: pickerRef.vm
    readonly property bool sending: !!vm && vm.sending
    property int tab: 0

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 32 : 480)
    height: Math.min(640, parent ? parent.height - 80 : 640)
    modal: true
    padding: 0
    closePolicy: sending ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    background: Rectangle { radius: 16; color: Theme.surface }

    onVmChanged: if (vm) {
        vm.currentConversationId = currentConversationId
        vm.loadDirectory()
    }
    onOpened: searchField.forceActiveFocus()

    function send() {
        if (!vm || vm.selectedCount === 0 || vm.sending) return
        dialog.forceActiveFocus()
        vm.sendNote(noteField.text).then(function(result) {
            if (!result || !result.ok) return
            dialog.done(result.sent)
            dialog.close()
        })
    }
    function runStep(step, conversationId, note) {
        let answer
        try {
            answer = dialog.sendStep(conversationId, note)
        } catch (e) {
            console.warn("Send step error", e)
            vm.finishStep(step, false)
            return
        }
        if (answer && typeof answer.then === "function")
            answer.then(function(ok) { if (dialog.vm) dialog.vm.finishStep(step, ok === true) })
        else
            vm.finishStep(step, answer === true)
    }
    Connections {
        target: dialog.vm
        function onStepRequested(step, conversationId, note) { dialog.runStep(step, conversationId, note) }
        function onErrorRaised(text) { AppToast.show(text, { error: true }) }
    }

    contentItem: Column {
        id: body
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title

        // Header: title, "Đã chọn: n", close.
        Item {
            width: body.width
            height: 56
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: dialog.title
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.text
                }
                Text {
                    objectName: "pickerCount"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !!dialog.vm && dialog.vm.selectedCount > 0
                    text: dialog.vm ? "Đã chọn: " + dialog.vm.selectedCount : ""
                    font.pixelSize: 13
                    color: Theme.primary
                }
            }
            RoundIconButton {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                tooltip: "Đóng"
                enabled: !dialog.sending
                onClicked: dialog.close()
            }
        }

        TextField {
            id: searchField
            objectName: "pickerSearch"
            x: 16
            width: body.width - 32
            placeholderText: "Tìm hội thoại, tên nhân viên, phòng ban..."
            Accessible.name: "Tìm hội thoại, tên nhân viên, phòng ban"
            leftPadding: 34
            font.pixelSize: 14
            onTextChanged: if (dialog.vm) dialog.vm.query = text
            Keys.onDownPressed: dialog.currentList().forceActiveFocus()
            AppIcon {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 18
                color: Theme.textSecondary
            }
        }

        // The chosen targets, scrolling past 102 px.
        Flickable {
            id: chips
            x: 16
            width: body.width - 32
            visible: !!dialog.vm && dialog.vm.selectedCount > 0
            height: visible ? Math.min(102, chipFlow.implicitHeight) + 12 : 0
            topMargin: 8
            contentHeight: chipFlow.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Flow {
                id: chipFlow
                width: chips.width
                spacing: 6
                Repeater {
                    model: dialog.vm ? dialog.vm.selected : []
                    delegate: UserChip {
                        required property var modelData
                        name: modelData.title
                        imageUrl: modelData.avatarUrl
                        enabled: !dialog.sending
                        onRemoveRequested: dialog.vm.toggle(modelData.key)
                    }
                }
            }
        }

        // Tabs.
        Row {
            x: 8
            height: 40
            Repeater {
                model: ["Hội thoại", "Danh bạ"]
                delegate: Item {
                    id: tabItem
                    required property string modelData
                    required property int index
                    width: label.implicitWidth + 28
                    height: 40
                    activeFocusOnTab: true
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData
                    Accessible.selected: dialog.tab === index
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                            dialog.tab = index
                            event.accepted = true
                        } else if (event.key === Qt.Key_Right || event.key === Qt.Key_Left) {
                            dialog.tab = 1 - dialog.tab
                            event.accepted = true
                        }
                    }
                    TabLabel {
                        id: label
                        anchors.centerIn: parent
                        text: tabItem.modelData
                        highlighted: dialog.tab === tabItem.index
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 2
                        color: dialog.tab === tabItem.index ? Theme.primary : "transparent"
                    }
                    FocusRing { visible: tabItem.activeFocus }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: dialog.tab = tabItem.index }
                }
            }
        }
        Rectangle { width: body.width; height: 1; color: Theme.outline }

        // The two lists.
        Item {
            id: lists
            width: body.width
            height: body.height - y - bottomBlock.height
            clip: true
            PickerTargetList {
                id: conversationList
                objectName: "pickerConversations"
                anchors.fill: parent
                visible: dialog.tab === 0
                picker: dialog
                rows: dialog.vm ? dialog.vm.conversationTargets : []
                loading: !!dialog.vm && dialog.vm.conversationsLoading
                emptyText: "Không tìm thấy hội thoại"
            }
            PickerTargetList {
                id: directoryList
                objectName: "pickerDirectory"
                anchors.fill: parent
                visible: dialog.tab === 1
                picker: dialog
                rows: dialog.vm ? dialog.vm.directoryRows : []
                loading: !dialog.vm || !dialog.vm.directoryLoaded
                emptyText: "Không tìm thấy người dùng"
            }
        }

        // What is forwarded, the note, progress and the buttons.
        Column {
            id: bottomBlock
            width: body.width
            spacing: 10
            topPadding: 10
            bottomPadding: 16
            Rectangle { width: body.width; height: 1; color: Theme.outline }
            Rectangle {
                x: 16
                width: body.width - 32
                height: contentColumn.implicitHeight + 20
                radius: 10
                color: "#F8FAFC"
                border.color: Theme.outline
                Column {
                    id: contentColumn
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 6
                    Text {
                        text: "Nội dung " + dialog.title.toLowerCase()
                        font.pixelSize: 12
                        color: Theme.textSecondary
                    }
                    PickerPreview {
                        objectName: "pickerPreview"
                        width: parent.width
                        preview: dialog.preview
                    }
                }
            }
            TextField {
                id: noteField
                objectName: "pickerNote"
                x: 16
                width: body.width - 32
                placeholderText: "Nhập tin nhắn"
                Accessible.name: "Nhập tin nhắn"
                enabled: !dialog.sending
                font.pixelSize: 14
                onAccepted: dialog.send()
            }
            Column {
                x: 16
                width: body.width - 32
                spacing: 4
                visible: dialog.sending
                Rectangle {
                    width: parent.width
                    height: 4
                    radius: 2
                    color: "#E2E8F0"
                    Rectangle {
                        width: parent.width * (dialog.vm ? dialog.vm.progress : 0)
                        height: parent.height
                        radius: 2
                        color: Theme.primary
                    }
                }
                Text {
                    objectName: "pickerProgress"
                    text: "Đang gửi " + Math.round((dialog.vm ? dialog.vm.progress : 0) * 100) + "%"
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                spacing: 8
                AppButton {
                    text: "Hủy"
                    outlined: true
                    enabled: !dialog.sending
                    onClicked: dialog.close()
                }
                AppButton {
                    objectName: "pickerSend"
                    text: dialog.vm ? dialog.vm.sendLabel : "Gửi"
                    iconName: "send"
                    enabled: !!dialog.vm && dialog.vm.selectedCount > 0 && !dialog.sending
                    opacity: enabled ? 1 : 0.5
                    onClicked: dialog.send()
                }
            }
        }
    }

    function currentList() { return tab === 0 ? conversationList.view : directoryList.view }
}
