import QtQuick
import KorviChat

// The ring around whatever holds the keyboard focus, so that it is always visible where it is.
Rectangle {
    property real inset: -2
    anchors.fill: parent
    anchors.margins: inset
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
    radius: 6
}
