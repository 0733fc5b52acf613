import QtQuick
import KorviChat

// The round selection mark of a library item.
Rectangle {
    id: check
    property bool selected: false
    width: 20
    height: 20
    radius: 10
    color: selected ? Theme.primary : Qt.rgba(1, 1, 1, 0.85)
    border.width: selected ? 0 : 1.5
    border.color: Theme.hint
    Behavior on color { ColorAnimation { duration: 120 } }
    AppIcon {
        anchors.centerIn: parent
        visible: check.selected
        name: "check"
        size: 14
        color: "white"
    }
}
