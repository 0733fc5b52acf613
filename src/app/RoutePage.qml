import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// Base of every routed page: the navigator sets its name and arguments.
Page {
    property string routeName
    property var routeArgs: ({})
    background: Rectangle { color: Theme.background }
    // The navigator pushes pages it made itself, which a stack view never deletes: a page goes
    // once it leaves the stack, its timers and animations with it.
    StackView.onRemoved: destroy()
}
