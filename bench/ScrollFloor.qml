import QtQuick

// The floor: the same texts as plain rows.
Window {
    width: 1280; height: 800; visible: true
    ListView {
        objectName: "scrollList"
        anchors.fill: parent
        spacing: 6
        model: benchTexts
        delegate: Text {
            required property string modelData
            width: ListView.view.width
            padding: 8
            wrapMode: Text.Wrap
            text: modelData
            font.pixelSize: 14
        }
    }
}
