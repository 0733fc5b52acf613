import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// Base of every routed page: the navigator sets its name and arguments.
Page {
    property string routeName
    property var routeArgs: ({})
    background: Rectangle { color: Theme.background }
}
