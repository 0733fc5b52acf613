import QtQuick
import KorviChat

// The four actions of a viewer for the current message: save to the computer, save to personal
// storage, forward, share (the share sheet also opens the file with another program). One runs at a time: while it runs its icon
// turns into a spinner and every button is disabled. White on the media viewer, blue on the
// document viewer.
Row {
    id: actions
    property var message
    property bool light: true
    property bool canSaveToStorage: true
    property string running: ""
    readonly property color tint: light ? "white" : Theme.primary
    spacing: 2

    // Runs `name`'s asynchronous work (a task of Attachments) and hands its result to `done`.
    function run(name, task, done) {
        running = name
        task.then(function(result) {
            actions.running = ""
            done(result)
        })
    }

    Repeater {
        model: [
            { key: "save", icon: "download", label: "Lưu về máy", shown: true },
            // A file of the storage itself (no conversation) is already there.
            { key: "storage", icon: "storage_save", label: "Lưu vào kho",
              shown: actions.canSaveToStorage && !!actions.message && !!actions.message.conversationId },
            { key: "forward", icon: "forward", label: "Chuyển tiếp", shown: true },
            { key: "share", icon: "share", label: "Chia sẻ", shown: true }
        ]
        delegate: RoundIconButton {
            required property var modelData
            objectName: "viewerAction_" + modelData.key
            visible: modelData.shown
            enabled: actions.running === ""
            opacity: enabled || actions.running === modelData.key ? 1 : 0.5
            iconName: actions.running === modelData.key ? "" : modelData.icon
            iconColor: actions.tint
            hoverColor: actions.light ? "#33FFFFFF" : "#14000000"
            tooltip: modelData.label
            Accessible.role: Accessible.Button
            Accessible.name: modelData.label
            BusyIndicatorSmall {
                anchors.centerIn: parent
                running: actions.running === modelData.key
                visible: running
            }
            onClicked: actions.trigger(modelData.key)
        }
    }

    function trigger(key) {
        if (running !== "" || !message) return
        if (key === "save") {
            saveDialog.show({ selectedFile: "file:///" + Attachments.suggestedName(message) })
        } else if (key === "storage") {
            Attachments.requestSaveToStorage(message)
        } else if (key === "forward") {
            Attachments.requestForward(message)
        } else if (key === "share") {
            run("share", AppDialogs.shareAttachments([message]), function() {})
        }
    }

    DialogLoader {
        id: saveDialog
        source: "SaveFileDialog.qml"
    }
    Connections {
        target: saveDialog.item
        function onAccepted() {
            actions.run("save", Attachments.saveTo(actions.message, saveDialog.item.selectedFile),
                        function(ok) {
                if (ok) AppToast.show("Đã lưu file")
                else AppToast.show("Không lưu được file", { error: true })
            })
        }
    }
}
