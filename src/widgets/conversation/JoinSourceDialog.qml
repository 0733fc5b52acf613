import QtQuick
import QtQuick.Controls
import KorviChat

// "Tham gia nhóm trao đổi": a source type and a code; `submitted` gives both.
Dialog {
    id: dialog
    signal submitted(string sourceType, string sourceCode)
    property var types: null       // null while loading
    property string loadError: ""
    property var selected: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400
    modal: true
    title: "Tham gia nhóm trao đổi"
    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }

    onAboutToShow: {
        types = null
        loadError = ""
        selected = null
        codeField.text = ""
        AppContext.loadSourceTypes().then(function(result) {
            if (!dialog.visible) return
            if (!result.ok) { dialog.loadError = result.error; return }
            dialog.types = result.types
            if (dialog.selected === null && result.types.length > 0) dialog.selected = result.types[0]
            codeField.forceActiveFocus()
        })
    }

    function submit() {
        const code = codeField.text.trim()
        if (!selected || code === "") return
        close()
        submitted(selected.code, code)
    }

    contentItem: Item {
        implicitHeight: dialog.types === null ? 60 : form.implicitHeight
        BusyIndicator {
            anchors.centerIn: parent
            visible: dialog.types === null && dialog.loadError === ""
            running: visible
        }
        Text {
            width: parent.width
            visible: dialog.loadError !== ""
            text: dialog.loadError
            color: Theme.danger
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Column {
            id: form
            width: parent.width
            visible: dialog.types !== null
            spacing: 12
            AppDropdown {
                width: parent.width
                items: dialog.types || []
                value: dialog.selected
                iconName: "folder"
                labelOf: function(item) { return item ? item.name : "" }
                sameItem: function(a, b) { return !!a && !!b && a.code === b.code }
                onSelected: (item) => dialog.selected = item
            }
            TextField {
                id: codeField
                width: parent.width
                placeholderText: dialog.selected ? "Nhập mã " + dialog.selected.name.toLowerCase()
                                                 : "Nhập mã"
                leftPadding: 36
                inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                onTextEdited: {
                    const formatted = AppContext.formatSourceCode(text)
                    if (formatted !== text) text = formatted
                }
                onAccepted: dialog.submit()
                AppIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "tag"; size: 18; color: Theme.textSecondary
                }
            }
        }
    }
    footer: DialogButtonBox {
        background: null
        Button { text: "Hủy"; flat: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        Button { text: "Tham gia"; onClicked: dialog.submit() }
    }
}
