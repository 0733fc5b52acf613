import QtQuick
import QtQuick.Controls
import KorviChat

// "Tạo bình chọn": a question, 2 to 10 option fields and the multiple-choice switch. "Tạo"
// checks the fields and gives the poll through `created`; "Hủy" and Escape give nothing.
Dialog {
    id: dialog
    objectName: "pollCreateDialog"
    signal created(string question, var options, bool allowMultiple)

    readonly property int minOptions: 2
    readonly property int maxOptions: 10
    property var optionTexts: ["", ""]
    property string error: ""

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 420
    modal: true
    title: "Tạo bình chọn"
    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }

    // The poll the fields describe, or the first reason it cannot be made.
    // Options are trimmed, blanks dropped, duplicates dropped keeping the first, in order.
    function check(question, texts) {
        const q = String(question).trim()
        if (q === "") return { error: "Vui lòng nhập câu hỏi" }
        const options = []
        for (let i = 0; i < texts.length; ++i) {
            const t = String(texts[i]).trim()
            if (t !== "" && options.indexOf(t) < 0) options.push(t)
        }
        if (options.length < 2) return { error: "Cần ít nhất 2 lựa chọn khác nhau" }
        return { question: q, options: options }
    }
    function submit() {
        const result = check(questionField.text, optionTexts)
        if (result.error) { error = result.error; return }
        close()
        created(result.question, result.options, multipleBox.checked)
    }
    function addOption() {
        if (optionTexts.length >= maxOptions) return
        optionTexts = optionTexts.concat([""])
        Qt.callLater(function() {
            const field = optionRepeater.itemAt(optionTexts.length - 1)
            if (field) field.focusField()
        })
    }
    function removeOption(index) {
        if (optionTexts.length <= minOptions) return
        const next = optionTexts.slice()
        next.splice(index, 1)
        optionTexts = next
    }

    onAboutToShow: {
        questionField.text = ""
        optionTexts = ["", ""]
        multipleBox.checked = false
        error = ""
    }
    onOpened: questionField.forceActiveFocus()

    contentItem: Flickable {
        implicitHeight: Math.min(form.implicitHeight, 460)
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: form
            width: parent.width
            spacing: 8
            TextField {
                id: questionField
                objectName: "pollQuestion"
                width: parent.width
                placeholderText: "Câu hỏi"
                maximumLength: 500
                Accessible.name: "Câu hỏi"
                onTextChanged: dialog.error = ""
                onAccepted: dialog.submit()
            }
            Repeater {
                id: optionRepeater
                model: dialog.optionTexts.length
                delegate: Row {
                    id: optionRow
                    required property int index
                    function focusField() { optionField.forceActiveFocus() }
                    width: form.width
                    spacing: 4
                    TextField {
                        id: optionField
                        objectName: "pollOption" + optionRow.index
                        width: parent.width - (removeButton.visible ? removeButton.width + 4 : 0)
                        placeholderText: "Lựa chọn " + (optionRow.index + 1)
                        maximumLength: 200
                        Accessible.name: placeholderText
                        text: dialog.optionTexts[optionRow.index]
                        onTextEdited: {
                            dialog.optionTexts[optionRow.index] = text
                            dialog.error = ""
                        }
                        onAccepted: dialog.submit()
                    }
                    RoundIconButton {
                        id: removeButton
                        objectName: "pollRemoveOption" + optionRow.index
                        anchors.verticalCenter: parent.verticalCenter
                        visible: dialog.optionTexts.length > dialog.minOptions
                        iconName: "close"
                        tooltip: "Xoá lựa chọn"
                        onClicked: dialog.removeOption(optionRow.index)
                    }
                }
            }
            AppButton {
                objectName: "pollAddOption"
                visible: dialog.optionTexts.length < dialog.maxOptions
                outlined: true
                height: 34
                fontPx: 13
                iconName: "add"
                text: "Thêm lựa chọn"
                onClicked: dialog.addOption()
            }
            CheckBox {
                id: multipleBox
                objectName: "pollMultiple"
                text: "Cho chọn nhiều mục"
                Accessible.name: text
            }
            Text {
                objectName: "pollError"
                visible: dialog.error !== ""
                width: parent.width
                text: dialog.error
                color: Theme.danger
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }
    footer: DialogButtonBox {
        background: null
        AppButton { text: "Hủy"; outlined: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        AppButton { objectName: "pollCreate"; text: "Tạo"; onClicked: dialog.submit() }
    }
}
