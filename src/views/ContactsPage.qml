import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// "DANH BẠ": the company directory by department and division, searchable, with collapsible
// departments and online dots. A tap opens the direct conversation with that person.
Page {
    id: page
    objectName: "contactsPage"
    // Given by the desktop home: opening calls it instead of pushing "/chat".
    property var openCallback: null

    ViewModelRef { id: contactsRef; kind: "ContactsVM" }
    readonly property var vm: contactsRef.vm
    property var collapsed: ({})
    property int onlineRevision: 0
    property bool shown: true
    Component.onDestruction: shown = false

    readonly property int departmentHeight: 44
    readonly property int departmentGap: 10
    readonly property int divisionHeight: 30
    readonly property int personHeight: 58

    background: Rectangle { color: Theme.surface }
    Component.onCompleted: Qt.callLater(function() { if (page.vm) page.vm.reload() })

    Connections {
        target: AppContext.onlineUsers
        function onStateChanged() { page.onlineRevision++ }
    }
    function isOnline(userId) {
        onlineRevision
        return !!AppContext.onlineUsers && AppContext.onlineUsers.isOnline(userId)
    }
    function isCollapsed(department) { return collapsed[department] === true }

    // Where a department's header starts when everything before it is laid out.
    function offsetOf(department) {
        let y = 0
        for (const d of vm ? vm.filtered : []) {
            if (d.department === department) break
            y += departmentHeight + departmentGap
            if (isCollapsed(d.department)) continue
            for (const v of d.divisions) y += divisionHeight + personHeight * v.users.length
        }
        return y
    }
    function toggle(department) {
        const next = Object.assign({}, collapsed)
        if (isCollapsed(department)) {
            delete next[department]
        } else {
            // The collapsing header stays in view: the list goes back to its place.
            const y = offsetOf(department)
            if (list.contentY > y) list.contentY = y
            next[department] = true
        }
        collapsed = next
    }
    function open(contact) {
        if (!vm || contact.userId === AppContext.session.userId) return
        vm.openChatWithUser(contact).then(function(conversation) {
            if (!page.shown) return
            if (!conversation) {
                AppToast.show("Không mở được hội thoại, vui lòng thử lại", { error: true })
                return
            }
            if (page.openCallback) page.openCallback(conversation)
            else if (NavigatorKey.navigator) NavigatorKey.navigator.pushNamed("/chat", { conversation: conversation })
        })
    }

    header: Column {
        width: page.width
        Item {
            width: parent.width
            height: 52
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "DANH BẠ"
                font.family: Theme.titleFontFamily
                font.pixelSize: 20
                font.bold: true
                font.letterSpacing: 0.3
                color: Theme.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Item {
            width: parent.width
            height: 48
            TextField {
                id: searchField
                objectName: "contactsSearch"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.bottomMargin: 8
                leftPadding: 36
                placeholderText: "Tìm theo tên NV, phòng ban..."
                Accessible.name: placeholderText
                onTextChanged: if (page.vm) page.vm.search(text)
                Keys.onDownPressed: list.forceActiveFocus()
                Keys.onEscapePressed: text = ""
                background: Rectangle { radius: 10; color: "#F1F3F6"
                    border.color: searchField.activeFocus ? Theme.primary : "transparent" }
                AppIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"; size: 18; color: Theme.textSecondary
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !!page.vm && page.vm.isLoading
        running: visible
    }
    AppErrorView {
        anchors.fill: parent
        visible: !!page.vm && !page.vm.isLoading && page.vm.error !== ""
        message: page.vm ? page.vm.error : ""
        onRetry: page.vm.reload()
    }
    Text {
        anchors.centerIn: parent
        visible: !!page.vm && !page.vm.isLoading && page.vm.error === "" && page.vm.isEmpty
        text: "Không tìm thấy liên hệ"
        color: Theme.textSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ListView {
        id: list
        objectName: "contactsList"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        visible: !!page.vm && !page.vm.isLoading && page.vm.error === ""
        clip: true
        model: page.vm ? page.vm.filteredModel : null
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        keyNavigationEnabled: true
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: "Danh bạ"
        Keys.onReturnPressed: if (currentItem) currentItem.activate()
        Keys.onEnterPressed: if (currentItem) currentItem.activate()
        Keys.onSpacePressed: if (currentItem) currentItem.activate()

        delegate: Item {
            id: row
            required property int index
            required property string kind
            required property string department
            required property string division
            required property var contact
            required property string userId
            required property string displayName
            required property string email
            required property string avatarUrl
            required property int peopleCount
            required property bool isFirstDivision
            required property bool isLastInDepartment

            readonly property bool hiddenBody: kind !== "department" && page.isCollapsed(department)
            readonly property real fullHeight: kind === "department" ? page.departmentHeight
                                             : kind === "division" ? page.divisionHeight
                                             : page.personHeight
            readonly property bool current: ListView.isCurrentItem && list.activeFocus
            readonly property bool closesCard: isLastInDepartment
                                               || (kind === "department" && page.isCollapsed(department))
            width: ListView.view.width
            height: (hiddenBody ? 0 : fullHeight) + (closesCard ? page.departmentGap : 0)
            Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            clip: true

            function activate() {
                if (kind === "department") page.toggle(department)
                else if (kind === "user") page.open(contact)
            }

            // The card's sides; the row that closes the card rounds its lower corners. The
            // frame runs past the row's ends where the card goes on, and the row clips it.
            Rectangle {
                visible: row.kind !== "department" && !row.hiddenBody
                y: -14
                width: parent.width
                height: row.fullHeight + 14 + (row.closesCard ? 0 : 14)
                color: "transparent"
                border.color: Theme.outline
                radius: 12
            }
            Loader {
                anchors.left: parent.left
                anchors.right: parent.right
                height: row.fullHeight
                sourceComponent: row.kind === "department" ? departmentHeader
                               : row.kind === "division" ? divisionTitle : personRow
            }
            FocusRing { visible: row.current; inset: 1 }
            TapHandler { onTapped: { list.currentIndex = row.index; row.activate() } }
            HoverHandler {
                cursorShape: row.kind === "user" && row.userId === AppContext.session.userId
                             ? Qt.ArrowCursor : Qt.PointingHandCursor
            }
            Accessible.role: row.kind === "user" ? Accessible.Button : Accessible.Heading
            Accessible.name: row.kind === "department" ? row.department + ", " + row.peopleCount + " người"
                             + (page.isCollapsed(row.department) ? ", đã thu gọn" : "")
                           : row.kind === "division" ? row.division
                           : row.displayName + (row.email !== "" ? ", " + row.email : "")
            Accessible.onPressAction: activate()

            Component {
                id: departmentHeader
                DepartmentHeader {
                    department: row.department
                    peopleCount: row.peopleCount
                    roundedBottom: page.isCollapsed(row.department)
                }
            }
            Component {
                id: divisionTitle
                Item {
                    Rectangle {
                        visible: !row.isFirstDivision
                        x: 1; width: parent.width - 2; height: 1
                        color: Theme.outline
                    }
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.division
                        elide: Text.ElideRight
                        font.pointSize: 12 * 0.75
                        font.weight: Font.DemiBold
                        color: Theme.textSecondary
                    }
                }
            }
            Component {
                id: personRow
                Item {
                    UserAvatar {
                        id: avatar
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        radius: 18
                        imageUrl: row.avatarUrl
                        name: row.displayName
                        online: page.isOnline(row.userId)
                    }
                    Column {
                        anchors.left: avatar.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: row.displayName
                            elide: Text.ElideRight
                            font.pointSize: 14 * 0.75
                            font.weight: Font.DemiBold
                            color: Theme.text
                        }
                        Text {
                            width: parent.width
                            visible: row.email !== ""
                            text: row.email
                            elide: Text.ElideRight
                            font.pointSize: 11 * 0.75
                            color: Theme.textSecondary
                        }
                    }
                }
            }
        }
    }

    // The header of the department at the top stays there while its card scrolls.
    Item {
        id: pinned
        readonly property var topItem: list.visible ? list.itemAt(10, list.contentY + 1) : null
        readonly property string department: topItem && topItem.kind !== "department"
                                              ? topItem.department : ""
        visible: department !== ""
        x: list.x
        y: list.y
        width: list.width
        height: page.departmentHeight
        DepartmentHeader {
            anchors.fill: parent
            department: pinned.department
            peopleCount: {
                for (const d of page.vm ? page.vm.filtered : [])
                    if (d.department === pinned.department)
                        return d.divisions.reduce(function(n, v) { return n + v.users.length }, 0)
                return 0
            }
            roundedBottom: false
        }
        TapHandler { onTapped: page.toggle(pinned.department) }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    component DepartmentHeader: Rectangle {
        id: header
        property string department
        property int peopleCount
        property bool roundedBottom: false
        radius: 12
        color: "#E8F0FD"
        border.color: Theme.outline
        // Square lower corners while the card is open.
        Rectangle {
            visible: !header.roundedBottom
            x: 1; width: parent.width - 2
            anchors.bottom: parent.bottom
            height: 12
            color: parent.color
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: count.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: header.department.toUpperCase()
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pointSize: 12 * 0.75
            font.bold: true
            font.letterSpacing: 0.6
            color: Theme.primaryDark
        }
        Text {
            id: count
            anchors.right: arrow.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: header.peopleCount
            font.pointSize: 12 * 0.75
            color: Theme.textSecondary
        }
        AppIcon {
            id: arrow
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "expand_more"
            size: 18
            color: Theme.primaryDark
            rotation: page.isCollapsed(header.department) ? 0 : 180
            Behavior on rotation { NumberAnimation { duration: 200 } }
        }
    }
}
