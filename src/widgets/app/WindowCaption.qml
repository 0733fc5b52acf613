import QtQuick
import KorviChat

// The drawn caption over every page: a transparent strip that drags the window, with the
// minimise, maximise or restore, and close buttons at the right (light appearance).
Item {
    id: root
    height: DesktopWindow.captionHeight

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: DesktopWindow.startMove()
        onDoubleClicked: DesktopWindow.toggleMaximized()
    }

    Row {
        anchors.right: parent.right
        anchors.top: parent.top
        height: parent.height

        CaptionButton {
            icon: "window_minimize"
            onClicked: DesktopWindow.minimize()
        }
        CaptionButton {
            icon: DesktopWindow.maximized ? "window_restore" : "window_maximize"
            onClicked: DesktopWindow.toggleMaximized()
        }
        CaptionButton {
            icon: "window_close"
            hoverColor: "#E81123"
            hoverIconColor: "#FFFFFF"
            onClicked: DesktopWindow.close()
        }
    }

    component CaptionButton: Rectangle {
        id: button
        property string icon
        property color hoverColor: "#1A000000"
        property color hoverIconColor: Theme.text
        signal clicked
        width: 46
        height: root.height
        color: area.containsMouse ? (area.pressed ? Qt.darker(hoverColor, 1.2) : hoverColor)
                                  : "transparent"
        AppIcon {
            anchors.centerIn: parent
            name: button.icon
            size: 16
            color: area.containsMouse ? button.hoverIconColor : Theme.text
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }
}
