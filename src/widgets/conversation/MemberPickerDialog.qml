import QtQuick
import QtQuick.Controls
import KorviChat

// Chooses colleagues: recent people and the directory, searchable. `picked` gives the group name
// and the chosen people in pick order.
Dialog {
    id: dialog
    property string confirmLabel: "Tạo nhóm"
    property bool askGroupName: false
    property bool single: false
    property var excludedUserIds: []
    signal picked(string groupName, var members)

    property var directory: null   // null until loaded
    property var selection: []
    property string query: ""
    property string errorText: ""

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    background: Rectangle { radius: 12; color: Theme.surface }
    header: Text {
        text: dialog.title
        padding: 16
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }

    onAboutToShow: {
        directory = null
        selection = []
        query = ""
        errorText = ""
        nameField.text = ""
        searchField.text = ""
        if (askGroupName) nameField.forceActiveFocus()
        else searchField.forceActiveFocus()
        AppContext.loadDirectory().then(function(result) {
            const excluded = dialog.excludedUserIds
            dialog.directory = result.entries.filter(function(e) {
                return excluded.indexOf(e.userId) < 0
            })
        })
    }

    function isSelected(userId) {
        return selection.some(function(m) { return m.userId === userId })
    }
    function tap(member) {
        if (single) { close(); picked("", [member]); return }
        errorText = ""
        if (isSelected(member.userId))
            selection = selection.filter(function(m) { return m.userId !== member.userId })
        else
            selection = selection.concat([member])
    }
    function confirm() {
        const name = nameField.text.trim()
        if (askGroupName && name === "") { errorText = "Vui lòng nhập tên nhóm"; return }
        if (selection.length === 0) { errorText = "Vui lòng chọn ít nhất một người"; return }
        close()
        picked(name, selection.slice())
    }

    // Recent people: the other member of direct conversations with a last message, newest first.
    function recentPeople() {
        const list = AppContext.conversationList
        if (!list || directory === null) return []
        const departments = {}
        for (const e of directory) departments[e.userId] = e.department
        const out = []
        const seen = {}
        for (const c of list.recentDirectConversations()) {
            const members = c.participants || []
            const other = members.find(function(m) { return m.userId !== AppContext.session.userId })
            if (!other || seen[other.userId] || excludedUserIds.indexOf(other.userId) >= 0) continue
            seen[other.userId] = true
            out.push({ userId: other.userId, displayName: other.displayName,
                       avatarUrl: other.avatarUrl, subtitle: departments[other.userId] || "" })
            if (out.length === 8) break
        }
        return out
    }
    // The rows: headings and people, in directory order.
    function rows() {
        if (directory === null) return []
        const out = []
        if (query === "") {
            const recent = recentPeople()
            if (recent.length > 0) {
                out.push({ kind: "label", text: "GẦN ĐÂY" })
                for (const p of recent) out.push({ kind: "person", person: p })
            }
            if (directory.length > 0) out.push({ kind: "label", text: "DANH BẠ" })
        }
        let department = null, division = null
        for (const e of directory) {
            if (!AppContext.contactMatches(query, e.department, e.division, e.email, e.displayName))
                continue
            if (e.department !== department) {
                department = e.department
                division = null
                out.push({ kind: "department", text: e.department })
            }
            if (e.division !== division) {
                division = e.division
                out.push({ kind: "division", text: e.division })
            }
            out.push({ kind: "person", person: { userId: e.userId, displayName: e.displayName,
                                                 avatarUrl: e.avatarUrl, subtitle: "" } })
        }
        return out
    }

    contentItem: Item {
      implicitWidth: 460
      implicitHeight: 480
      Column {
        anchors.fill: parent
        spacing: 8
        TextField {
            id: nameField
            Accessible.name: "Tên nhóm"
            visible: dialog.askGroupName
            width: parent.width
            placeholderText: "Tên nhóm"
            onTextChanged: dialog.errorText = dialog.errorText
        }
        TextField {
            id: searchField
            width: parent.width
            placeholderText: "Tìm theo tên NV, phòng ban..."
            Accessible.name: placeholderText
            Keys.onDownPressed: listView.forceActiveFocus()
            onTextChanged: dialog.query = text.trim()
        }
        Flow {
            width: parent.width
            spacing: 6
            visible: dialog.selection.length > 0
            Repeater {
                model: dialog.selection
                delegate: UserChip {
                    required property var modelData
                    name: modelData.displayName
                    imageUrl: modelData.avatarUrl
                    onRemoveRequested: dialog.tap(modelData)
                }
            }
        }
        Text {
            visible: dialog.errorText !== ""
            text: dialog.errorText
            color: Theme.danger
            font.pixelSize: 12
        }
        Item {
            width: parent.width
            height: parent.height - y
            BusyIndicator {
                anchors.centerIn: parent
                visible: dialog.directory === null
                running: visible
            }
            Text {
                anchors.centerIn: parent
                visible: dialog.directory !== null && listView.count === 0
                text: dialog.query !== "" ? "Không tìm thấy" : "Chưa có ai trong danh bạ"
                color: Theme.textSecondary
            }
            ListView {
                id: listView
                anchors.fill: parent
                clip: true
                model: dialog.opened ? dialog.rows() : []
                keyNavigationEnabled: true
                activeFocusOnTab: true
                Accessible.role: Accessible.List
                Accessible.name: "Danh sách người"
                function tapCurrent() {
                    const row = model[currentIndex]
                    if (row && row.kind === "person") dialog.tap(row.person)
                }
                Keys.onReturnPressed: tapCurrent()
                Keys.onEnterPressed: tapCurrent()
                Keys.onSpacePressed: tapCurrent()
                delegate: Loader {
                    required property var modelData
                    width: ListView.view.width
                    required property int index
                    readonly property bool current: ListView.isCurrentItem && listView.activeFocus
                    sourceComponent: modelData.kind === "person" ? personRow
                                   : modelData.kind === "label" ? labelRow : groupRow
                    Component {
                        id: personRow
                        PickRow {
                            title: modelData.person.displayName
                            avatarUrl: modelData.person.avatarUrl
                            subtitle: modelData.person.subtitle
                            online: AppContext.onlineUsers
                                    ? AppContext.onlineUsers.isOnline(modelData.person.userId) : false
                            selected: dialog.isSelected(modelData.person.userId)
                            showCheck: !dialog.single
                            current: parent ? parent.current : false
                            tapAction: function() { dialog.tap(modelData.person) }
                        }
                    }
                    Component {
                        id: labelRow
                        Text {
                            text: modelData.text
                            topPadding: 10
                            bottomPadding: 4
                            leftPadding: 8
                            font.pixelSize: 11
                            font.bold: true
                            font.letterSpacing: 0.8
                            color: Theme.textSecondary
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                    }
                    Component {
                        id: groupRow
                        ContactGroupHeader {
                            width: listView.width
                            title: modelData.text
                            department: modelData.kind === "department"
                        }
                    }
                }
            }
        }
    }
    }
    footer: DialogButtonBox {
        background: null
        AppButton { text: "Hủy"; outlined: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        AppButton {
            visible: !dialog.single
            text: dialog.confirmLabel
            onClicked: dialog.confirm()
        }
    }
}
