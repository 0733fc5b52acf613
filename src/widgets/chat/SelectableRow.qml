import QtQuick
import KorviChat

// Wraps one message row. While a selection exists a 40 px check column slides in, a selected row
// is tinted, and a layer over the row takes every tap so that the bubble does not react.
Item {
    id: row
    property bool selecting: false
    property bool selectable: false
    property bool selected: false
    default property alias content: holder.data
    signal toggleRequested(bool range)

    implicitHeight: holder.childrenRect.height
    height: implicitHeight

    // The parts of a selection are built only while one exists: a list holds many rows.
    Loader {
        anchors.fill: parent
        active: row.selecting && row.selected
        sourceComponent: Rectangle {
            objectName: "selectionTint"
            color: Qt.rgba(0x1B / 255, 0x72 / 255, 0xE8 / 255, 0.07)
        }
    }
    // Made only while a selection exists or the column fades out.
    property bool built: false
    Component.onCompleted: built = true
    Loader {
        id: checkColumn
        active: row.selecting || (!!item && item.opacity > 0)
        sourceComponent: Item {
            // A row made while a selection exists shows the column at once; one that is there
            // when a selection starts has it slide in.
            property bool shown: row.selecting && !row.built
            width: shown ? 40 : 0
            height: row.height
            opacity: shown ? 1 : 0
            Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Component.onCompleted: shown = Qt.binding(function() { return row.selecting })
            Rectangle {
                objectName: "selectionCheck"
                visible: row.selectable
                anchors.centerIn: parent
                width: 20
                height: 20
                radius: 10
                color: row.selected ? Theme.primary : "white"
                border.width: row.selected ? 0 : 2
                border.color: "#94A3B8"
                AppIcon { anchors.centerIn: parent; visible: row.selected; name: "check"; size: 14; color: "white" }
            }
        }
    }
    Item {
        id: holder
        x: checkColumn.item ? checkColumn.item.width : 0
        width: row.width - x
        height: childrenRect.height
    }
    Loader {
        anchors.fill: parent
        active: row.selecting
        sourceComponent: MouseArea {
            cursorShape: row.selectable ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: (mouse) => {
                if (row.selectable) row.toggleRequested((mouse.modifiers & Qt.ShiftModifier) !== 0)
            }
        }
    }
}
