import QtQuick

// The floor: the same texts as plain rows, in a list of the same size and direction.
Window {
    width: 1280; height: 800; visible: true
    ListView {
        objectName: "scrollList"
        x: parent.width - width
        width: 884
        height: parent.height
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        spacing: 6
        model: benchTexts
        delegate: Text {
            required property string display
            width: ListView.view.width
            padding: 8
            wrapMode: Text.Wrap
            text: display
            font.pixelSize: 14
        }
    }
}
