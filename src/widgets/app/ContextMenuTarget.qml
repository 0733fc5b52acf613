import QtQuick
import KorviChat

// Opens its region's menu at the pointer on a secondary click, and on a 400 ms long press when
// `longPress` is set. The entries are built when the menu opens.
Item {
    id: target
    property Item region: null
    property var entriesBuilder: function() { return [] }
    property bool longPress: false

    function open(globalPoint) {
        if (region) region.openAt(globalPoint, entriesBuilder())
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => target.open(target.mapToGlobal(point.position.x, point.position.y))
    }
    TapHandler {
        enabled: target.longPress
        longPressThreshold: 0.4
        onLongPressed: target.open(target.mapToGlobal(point.position.x, point.position.y))
    }
}
