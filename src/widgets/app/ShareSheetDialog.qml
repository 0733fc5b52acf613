import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// The client's own share sheet: downloaded files ([{path, name, mimeType}]) or a text (links, one
// a line) go to the clipboard, a new mail, their folder or another program. A destination that
// fails says so with `failureText`; one that works closes the sheet.
Popup {
    id: sheet
    objectName: "shareSheet"
    property var files: []
    property string text: ""
    property string failureText: "Không chia sẻ được file"
    readonly property bool sharingFiles: files.length > 0
    readonly property var paths: files.map(function(f) { return f.path })

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, parent ? parent.width - 48 : 400)
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: destinations.forceActiveFocus()
    background: Rectangle { radius: 16; color: Theme.surface }

    // What is shared, in a line: the file names (three at most) or the text's first line.
    function summary() {
        if (!sharingFiles) return text.split("\n")[0]
        const names = files.slice(0, 3).map(function(f) { return f.name })
        const more = files.length - names.length
        return names.join(", ") + (more > 0 ? " và " + more + " file khác" : "")
    }
    function entries() {
        const list = []
        if (sharingFiles) {
            list.push({ key: "copy", icon: "content_copy", label: "Sao chép file",
                        done: "Đã sao chép " + (files.length === 1 ? "file" : files.length + " file"),
                        run: function() { return ShareSheet.copyFiles(sheet.paths) } })
            if (ShareSheet.canMailFiles())
                list.push({ key: "mail", icon: "mail", label: "Gửi qua email",
                            run: function() { return ShareSheet.mailFiles(sheet.paths) } })
            if (files.length === 1) {
                list.push({ key: "folder", icon: "folder", label: "Mở thư mục chứa file",
                            run: function() { return ShareSheet.showInFolder(sheet.paths[0]) } })
                list.push({ key: "open", icon: "open_in_new", label: "Mở bằng ứng dụng khác",
                            run: function() { return ShareSheet.openWithDefault(sheet.paths[0]) } })
            }
        } else {
            list.push({ key: "copy", icon: "content_copy", label: "Sao chép", done: "Đã sao chép",
                        run: function() { return ShareSheet.copyText(sheet.text) } })
            list.push({ key: "mail", icon: "mail", label: "Gửi qua email",
                        run: function() { return ShareSheet.mailText(sheet.text) } })
        }
        return list
    }
    function choose(entry) {
        let ok = false
        try { ok = entry.run() === true } catch (e) { ok = false }
        if (!ok) {
            AppToast.show(failureText, { error: true })
            return
        }
        if (entry.done) AppToast.show(entry.done)
        close()
    }

    contentItem: Column {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: "Chia sẻ"
        Text {
            text: "Chia sẻ"
            font.pointSize: 17 * 0.75
            font.bold: true
            color: Theme.text
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "shareSummary"
            width: sheet.availableWidth
            text: sheet.summary()
            elide: Text.ElideRight
            color: Theme.textSecondary
            font.pointSize: 13 * 0.75
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ListView {
            id: destinations
            objectName: "shareDestinations"
            width: sheet.availableWidth
            height: contentHeight
            interactive: false
            keyNavigationEnabled: true
            model: sheet.entries()
            Accessible.role: Accessible.List
            Accessible.name: "Nơi chia sẻ"
            Keys.onReturnPressed: if (currentIndex >= 0) sheet.choose(model[currentIndex])
            Keys.onEnterPressed: if (currentIndex >= 0) sheet.choose(model[currentIndex])
            Keys.onSpacePressed: if (currentIndex >= 0) sheet.choose(model[currentIndex])
            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: "shareTo_" + modelData.key
                width: ListView.view.width
                height: 44
                focusPolicy: Qt.NoFocus
                highlighted: ListView.isCurrentItem && destinations.activeFocus
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.onPressAction: sheet.choose(modelData)
                onClicked: sheet.choose(modelData)
                background: Rectangle {
                    radius: 10
                    color: row.highlighted || row.hovered ? "#F1F5F9" : "transparent"
                    FocusRing { radius: 10; visible: row.highlighted }
                }
                contentItem: Row {
                    spacing: 12
                    leftPadding: 4
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.modelData.icon
                        size: 20
                        color: Theme.primary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.label
                        color: Theme.text
                        font.pixelSize: 14
                    }
                }
            }
        }
        AppButton {
            anchors.right: parent.right
            text: "Hủy"
            outlined: true
            onClicked: sheet.close()
        }
    }
}
