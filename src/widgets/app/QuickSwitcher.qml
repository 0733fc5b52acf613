import QtQuick
import QtQuick.Controls
import KorviChat

// Ctrl+K: type part of a name, with or without accents, and open that conversation, or the
// direct one with that person. Arrows choose, Enter opens, Escape closes.
Popup {
    id: switcher
    // Called with a conversation id to open.
    property var openConversation: function(id) {}
    // Called with a person (ContactDto) to open the direct conversation with.
    property var openPerson: function(person) {}
    readonly property int limit: 8

    parent: Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: Math.round(parent.height * 0.15)
    width: Math.min(520, parent.width - 40)
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    ViewModelRef { id: contactsRef; kind: switcher.visible ? "ContactsVM" : "" }
    readonly property var contacts: contactsRef.vm
    onContactsChanged: if (contacts && contacts.isEmpty && !contacts.isLoading) contacts.reload()

    // Conversations first, then people who have no direct conversation among them.
    property var results: []
    function refresh() {
        const text = field.text
        const out = []
        const list = AppContext.conversationList
        const directWith = {}
        if (list) {
            for (const c of list.quickMatches(text, limit)) {
                out.push({ kind: "conversation", id: c.id, name: c.name, avatarUrl: c.avatarUrl,
                           detail: c.type === ModelEnums.ConversationType.Group ? "Nhóm" : "Trò chuyện" })
                if (c.type === ModelEnums.ConversationType.Direct) directWith[c.name] = true
            }
        }
        if (contacts) {
            for (const p of contacts.peopleMatching(text, limit)) {
                if (p.userId === AppContext.session.userId || directWith[p.displayName]) continue
                out.push({ kind: "person", person: p, name: p.displayName, avatarUrl: p.avatarUrl,
                           detail: "Người" })
            }
        }
        results = out
        view.currentIndex = out.length > 0 ? 0 : -1
    }
    function choose(index) {
        const r = results[index]
        if (!r) return
        close()
        if (r.kind === "conversation") openConversation(r.id)
        else openPerson(r.person)
    }
    Connections {
        target: switcher.contacts
        function onStateChanged() { if (switcher.visible) switcher.refresh() }
    }

    onOpened: {
        field.text = ""
        results = []
        field.forceActiveFocus()
    }

    background: Rectangle { radius: 12; color: Theme.surface; border.color: Theme.outline }
    contentItem: Column {
        objectName: "quickSwitcher"
        Accessible.role: Accessible.Dialog
        Accessible.name: "Chuyển nhanh"
        Accessible.description: "Gõ tên hội thoại hoặc người, mũi tên để chọn, Enter để mở"
        TextField {
            id: field
            objectName: "quickSwitcherField"
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            topPadding: 14
            bottomPadding: 14
            placeholderText: "Tìm hội thoại hoặc người..."
            font.pixelSize: Theme.px(15)
            background: null
            Accessible.name: "Tìm hội thoại hoặc người"
            onTextChanged: switcher.refresh()
            Keys.onDownPressed: view.incrementCurrentIndex()
            Keys.onUpPressed: view.decrementCurrentIndex()
            Keys.onReturnPressed: switcher.choose(view.currentIndex)
            Keys.onEnterPressed: switcher.choose(view.currentIndex)
        }
        Rectangle { width: parent.width; height: 1; color: Theme.outline }
        ListView {
            id: view
            objectName: "quickSwitcherResults"
            width: parent.width
            height: Math.min(contentHeight, Theme.px(52) * switcher.limit)
            clip: true
            model: switcher.results
            keyNavigationWraps: true
            Accessible.role: Accessible.List
            Accessible.name: "Kết quả"
            delegate: Rectangle {
                id: entry
                required property var modelData
                required property int index
                width: view.width
                height: Math.max(52, nameText.implicitHeight + detailText.implicitHeight + 16)
                color: ListView.isCurrentItem ? "#E3EEFD" : hover.hovered ? "#F1F5F9" : "transparent"
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.name + ", " + modelData.detail
                Accessible.selected: ListView.isCurrentItem
                Accessible.onPressAction: switcher.choose(index)
                UserAvatar {
                    id: avatar
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 16
                    imageUrl: entry.modelData.avatarUrl || ""
                    name: entry.modelData.name
                }
                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    HighlightText {
                        id: nameText
                        width: parent.width
                        plainText: entry.modelData.name
                        query: field.text
                        elide: Text.ElideRight
                        font.pixelSize: Theme.px(14)
                        font.bold: true
                        color: Theme.text
                    }
                    Text {
                        id: detailText
                        text: entry.modelData.detail
                        font.pixelSize: Theme.px(12)
                        color: Theme.textSecondary
                    }
                }
                HoverHandler { id: hover }
                TapHandler { onTapped: switcher.choose(entry.index) }
            }
        }
        Text {
            visible: field.text.trim() !== "" && switcher.results.length === 0
            width: parent.width
            padding: 16
            text: "Không tìm thấy hội thoại hoặc người"
            font.pixelSize: Theme.px(13)
            color: Theme.textSecondary
        }
    }
}
