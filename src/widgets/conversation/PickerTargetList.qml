import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// One tab of the forward picker: targets to tick and, in the directory, department and division
// headings. Up and Down move between targets, Space or Enter ticks one.
Item {
    id: root
    property var picker
    property var rows: []
    property bool loading: false
    property string emptyText
    readonly property alias view: list
    readonly property var selectedKeys: picker && picker.vm ? picker.vm.selectedKeys : []

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.loading && list.count === 0
        running: visible
    }
    Text {
        anchors.centerIn: parent
        visible: !root.loading && list.count === 0
        text: root.emptyText
        color: Theme.textSecondary
        font.pixelSize: 14
    }
    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: root.rows
        activeFocusOnTab: true
        keyNavigationEnabled: true
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: root.objectName === "pickerDirectory" ? "Danh bạ" : "Hội thoại"
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                const row = root.rows[list.currentIndex]
                if (row && row.kind === "target" && !root.picker.sending) root.picker.vm.toggle(row.key)
                event.accepted = true
            } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                list.step(event.key === Qt.Key_Down ? 1 : -1)
                event.accepted = true
            }
        }
        // Moves to the next target in a direction, past headings.
        function step(direction) {
            let i = currentIndex
            do { i += direction } while (i >= 0 && i < count && root.rows[i].kind !== "target")
            if (i >= 0 && i < count) { currentIndex = i; positionViewAtIndex(i, ListView.Contain) }
        }
        onActiveFocusChanged: if (activeFocus && (currentIndex < 0 || !root.rows[currentIndex]
                                                  || root.rows[currentIndex].kind !== "target")) {
            currentIndex = -1
            step(1)
        }
        delegate: Loader {
            id: row
            required property var modelData
            required property int index
            width: ListView.view.width
            sourceComponent: modelData.kind === "target" ? targetRow : headingRow
            Component {
                id: targetRow
                Item {
                    id: target
                    readonly property bool checked: root.selectedKeys.indexOf(row.modelData.key) >= 0
                    implicitHeight: pick.implicitHeight
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: row.modelData.title
                    Accessible.checkable: true
                    Accessible.checked: checked
                    Rectangle {
                        anchors.fill: parent
                        color: Theme.primary
                        opacity: list.activeFocus && list.currentIndex === row.index ? 0.08 : 0
                    }
                    PickRow {
                        id: pick
                        anchors.left: parent.left
                        anchors.right: parent.right
                        title: row.modelData.title
                        subtitle: row.modelData.subtitle
                        avatarUrl: row.modelData.avatarUrl
                        online: row.modelData.onlineUserId !== "" && AppContext.onlineUsers
                                ? AppContext.onlineUsers.isOnline(row.modelData.onlineUserId) : false
                        selected: target.checked
                        showCheck: true
                        tapAction: root.picker.sending ? null : function() {
                            list.currentIndex = row.index
                            root.picker.vm.toggle(row.modelData.key)
                        }
                    }
                }
            }
            Component {
                id: headingRow
                Text {
                    text: row.modelData.text
                    topPadding: 10
                    bottomPadding: 4
                    leftPadding: row.modelData.kind === "division" ? 24 : 12
                    font.pixelSize: 13
                    font.bold: true
                    color: row.modelData.kind === "department" ? Theme.primary : Theme.textSecondary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
        }
    }
}
