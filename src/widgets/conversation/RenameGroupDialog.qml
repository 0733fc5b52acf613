import QtQuick
import QtQuick.Controls
import KorviChat

// "Đổi tên nhóm": one field prefilled with the name; "Lưu" or Enter gives the text.
Dialog {
    id: dialog
    property string text
    signal submitted(string text)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 420
    modal: true
    title: "Đổi tên nhóm"
    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }
    onAboutToShow: field.text = text
    onOpened: { field.forceActiveFocus(); field.selectAll() }
    function submit() {
        const value = field.text
        close()
        submitted(value)
    }
    contentItem: TextField {
        id: field
        Accessible.name: "Tên nhóm"
        onAccepted: dialog.submit()
    }
    footer: DialogButtonBox {
        background: null
        AppButton { text: "Hủy"; outlined: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        AppButton { text: "Lưu"; onClicked: dialog.submit() }
    }
}
