import QtQuick
import KorviChat

// The rounded grey field of a composer: an optional header (reply or edit) above the input
// row; the header grows and shrinks over 120 ms.
Rectangle {
    id: field
    // The header, or null for none.
    property Component header: null
    default property alias inputRow: row.data
    readonly property Item headerItem: headerLoader.item

    radius: 21
    color: "#EEF1F5"
    implicitHeight: headerBox.height + row.childrenRect.height + 8
    implicitWidth: 240

    Item {
        id: headerBox
        objectName: "composerFieldHeader"
        x: 6
        y: 6
        width: parent.width - 12
        height: field.header && headerLoader.item ? headerLoader.item.implicitHeight + 4 : 0
        clip: true
        Behavior on height { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        Loader {
            id: headerLoader
            width: parent.width
            sourceComponent: field.header
            onLoaded: item.width = Qt.binding(function() { return headerLoader.width })
        }
    }
    Item {
        id: row
        anchors.top: headerBox.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 4
        height: childrenRect.height
    }
}
