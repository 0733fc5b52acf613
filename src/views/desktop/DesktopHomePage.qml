import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KorviChat

// "/home" on the desktop: the rail, the side column, the main area and the information panel.
// The window's drawn caption lies over the top of the page; content starts below it.
RoutePage {
    id: page
    objectName: "desktopHomePage"

    ViewModelRef { id: homeRef; kind: "DesktopHomeVM" }
    ViewModelRef { id: selectedRef; kind: "SelectedConversationVM" }
    readonly property var home: homeRef.vm
    readonly property var list: AppContext.conversationList
    readonly property string selectedId: selectedRef.vm ? selectedRef.vm.conversationId : ""
    readonly property int tab: home ? home.tab : 0
    readonly property int inset: DesktopWindow.captionHeight

    // After leaving or deleting a group from the information panel.
    function closeAfterLeaving() {
        if (home) home.infoPanelOpen = false
        if (selectedRef.vm) selectedRef.vm.clear()
    }
    // The chat pane on screen, for the information panel's search.
    property var chatPane: null
    // The open conversation: the selected id when the list knows it.
    property var openConversation: null
    function refreshOpenConversation() {
        const c = list && selectedId !== "" ? list.conversation(selectedId) : null
        openConversation = c === undefined ? null : c
    }
    onSelectedIdChanged: refreshOpenConversation()
    Connections {
        target: page.list
        function onStateChanged() { page.refreshOpenConversation() }
    }
    Connections {
        target: page.home
        function onErrorToast(text) { AppToast.show(text, { error: true }) }
    }
    Component.onCompleted: Qt.callLater(function() {
        if (page.home) page.home.start()
        updateChecker.run()
    })
    UpdateChecker { id: updateChecker }
    AvatarChanger { id: railAvatarChanger }
    ViewModelRef { id: appLockRef; kind: "AppLockVM" }
    // The start draws the list first: the other columns and panels, and their types, are built
    // after the first frame (or at once when chosen before it).
    FirstFrameWatch { id: firstFrame; target: page.Window.window }
    readonly property alias firstFrameShown: firstFrame.shown
    // Read in the background after the first frame, so that opening them later is prompt.
    property var laterTypes: []
    function readLaterTypes() {
        const files = ["ConversationInfoView.qml", "LibraryView.qml", "DesktopStoragePane.qml",
                       "StorageSidebar.qml"]
        laterTypes = files.map(function(file) {
            return Qt.createComponent(Qt.resolvedUrl(file), Component.Asynchronous)
        })
    }
    onFirstFrameShownChanged: Qt.callLater(readLaterTypes)
    readonly property url chatPaneUrl: Qt.resolvedUrl("DesktopChatPane.qml")
    property Component chatPaneTypes: null
    Connections {
        target: page.Window.window
        enabled: page.chatPaneTypes === null
        function onFrameSwapped() {
            page.chatPaneTypes = Qt.createComponent(page.chatPaneUrl, Component.Asynchronous)
        }
    }

    // The chat message a storage item was saved from: its conversation, brought into view.
    ViewModelRef { id: revealRef; kind: "RevealMessageVM"; key: page.revealConversationId }
    property string revealConversationId: ""
    function showStorageSource(conversationId, message) {
        if (!home || !conversationId) return
        home.tab = 0
        revealConversationId = conversationId
        if (revealRef.vm) revealRef.vm.set(message)
        openById(conversationId)
    }

    // A full library asked for from the information panel: { conversationId, kind, item }. It
    // survives switching conversations but shows only for its own.
    property var libraryRequest: null
    readonly property bool libraryShown: libraryRequest !== null && libraryRequest.conversationId === selectedId
    function closeLibrary() { libraryRequest = null }

    // ---------------------------------------------------------------- keys
    // Opens a conversation as a click on its row does.
    function openById(id) {
        if (!id || !list || !home) return
        list.markRead(id)
        home.openConversation(id)
    }
    // The rows the keys walk: the tab of the open conversation, else the tab on screen.
    function shownRows() {
        if (!list) return null
        const group = openConversation !== null
                      ? openConversation.type === ModelEnums.ConversationType.Group
                      : listPage.currentTab === 1
        return group ? list.groupModel : list.directModel
    }
    function moveBy(step, unreadOnly, wrap) {
        const rows = shownRows()
        if (!rows || tab !== 0) return
        openById(rows.neighbourOf(selectedId, step, unreadOnly, wrap))
    }
    Shortcut { sequence: "Alt+Up"; onActivated: page.moveBy(-1, false, false) }
    Shortcut { sequence: "Alt+Down"; onActivated: page.moveBy(1, false, false) }
    Shortcut { sequence: "Alt+Shift+Up"; onActivated: page.moveBy(-1, true, true) }
    Shortcut { sequence: "Alt+Shift+Down"; onActivated: page.moveBy(1, true, true) }
    Shortcut { sequence: "Ctrl+Tab"; onActivated: page.moveBy(1, false, true) }
    Shortcut {
        sequences: ["Ctrl+Shift+Tab", "Ctrl+Backtab", "Ctrl+Shift+Backtab"]
        onActivated: page.moveBy(-1, false, true)
    }
    Shortcut {
        sequence: "Ctrl+K"
        onActivated: {
            if (page.home) page.home.tab = 0
            quickSwitcher.show()
        }
    }
    // "?" reaches here only when no text field takes it as text.
    Shortcut {
        sequences: ["Ctrl+/", "?", "Shift+?"]
        onActivated: shortcutsDialog.show()
    }
    DialogLoader {
        id: quickSwitcher
        source: "QuickSwitcher.qml"
        properties: ({
            openConversation: function(id) { page.openById(id) },
            openPerson: function(person) {
                if (!page.list) return
                page.list.openDirect(person.userId).then(function(result) {
                    if (result.ok) page.openById(result.conversation.id)
                    else AppToast.show("Không mở được hội thoại, vui lòng thử lại", { error: true })
                })
            }
        })
    }
    DialogLoader {
        id: shortcutsDialog
        source: "ShortcutsDialog.qml"
    }

    background: Rectangle { color: Theme.background }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        HomeRail {
            Layout.fillHeight: true
            Layout.preferredWidth: 56
            topInset: page.inset
            tab: page.tab
            unreadTotal: page.home ? page.home.unreadTotal : 0
            onTabChosen: (index) => { if (page.home) page.home.tab = index }
            lockShown: !!appLockRef.vm && appLockRef.vm.enabled
            onAvatarClicked: railAvatarChanger.start()
            onLockClicked: {
                const nav = NavigatorKey.navigator
                if (nav) nav.pushNamedAndRemoveAll("/lock")
            }
        }

        Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outline }

        // The column's own ground runs under the caption; its content starts below it.
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 340
            Layout.minimumWidth: 340
            Layout.maximumWidth: 340
            color: Theme.surface
            StackLayout {
            anchors.fill: parent
            anchors.topMargin: page.inset
            currentIndex: page.tab

                ConversationListPage {
                id: listPage
                selectedId: page.selectedId
                revealId: page.home && page.selectedId === page.home.lastOpenedId
                          ? page.selectedId : ""
                openCallback: function(conversation) {
                    if (page.home) page.home.openConversation(conversation.id)
                }
                showMessageCallback: function(conversationId, message) {
                    page.showStorageSource(conversationId, message)
                }
            }
            Loader {
                active: page.firstFrameShown || page.tab === 1
                source: "ContactsPage.qml"
                onLoaded: item.openCallback = function(conversation) { page.openById(conversation.id) }
            }
            // The storage column and pane hold the storage view models only once visited.
            Loader {
                active: !!page.home && page.home.storageVisited
                source: "StorageSidebar.qml"
            }
            Loader {
                active: page.firstFrameShown || page.tab === 3
                source: "ProfilePage.qml"
            }
        }
        }

        Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outline }

        Item {
            Layout.fillHeight: true
            Layout.fillWidth: true
            Layout.minimumWidth: 300

            Rectangle {
                anchors.fill: parent
                visible: page.tab !== 2 && page.openConversation === null
                color: "#E7E9EC"
                Image {
                    anchors.centerIn: parent
                    source: "image://asset/logo.png"
                    width: 180
                    fillMode: Image.PreserveAspectFit
                    // The file's own size, as the splash asks for: one decode serves both.
                    sourceSize: Qt.size(320, 320)
                }
            }

            Loader {
                id: storagePane
                anchors.fill: parent
                active: !!page.home && page.home.storageVisited
                visible: page.tab === 2
                // By address, so that its types are read when it is first built, not at start.
                Component.onCompleted: setSource("DesktopStoragePane.qml", {
                    active: Qt.binding(function() { return page.tab === 2 }),
                    topInset: Qt.binding(function() { return page.inset }),
                    showSource: function(conversationId, message) { page.showStorageSource(conversationId, message) }
                })
            }

            // One pane per open conversation, made for it and destroyed with it. A spare one is
            // made in the background while the app is idle and taken by the next open, which
            // then only gives it its conversation. Its types are read after the first frame, in
            // the background, not at start.
            Item {
                id: paneHost
                objectName: "chatPaneHost"
                anchors.fill: parent
                // A string key, so that updates of the conversation's record keep the pane.
                readonly property string paneId: page.tab !== 2 && page.openConversation !== null
                                                 ? page.selectedId : ""
                // Strong references: the spare belongs to no item until it is taken.
                property var pane: null
                property var spare: null
                property var incubator: null
                property bool gone: false
                // Whether a pane has been shown: the rows' types are set up from then on.
                property bool shownOnce: false
                // Held before the pane is given it: the conversation's cached page is read
                // meanwhile and is in for the pane's first frame.
                ViewModelRef { id: chatHold; kind: "ChatVM"; keyed: true }
                onPaneIdChanged: showPane()
                Component.onCompleted: showPane()
                Component.onDestruction: {
                    gone = true
                    // A spare still being made would outlive the engine: finished now, it goes
                    // with the others.
                    if (incubator) incubator.forceCompletion()
                    if (pane) pane.destroy()
                    if (spare) spare.destroy()
                }
                function showPane() {
                    chatHold.key = paneId
                    const old = pane
                    pane = null
                    if (old) {
                        if (page.chatPane === old) page.chatPane = null
                        old.visible = false
                        old.destroy()
                    }
                    if (paneId === "") return
                    shownOnce = true
                    let next = spare
                    spare = null
                    if (next) {
                        next.conversationId = paneId
                        next.parent = paneHost
                        next.visible = true
                    } else {
                        next = Qt.createComponent(page.chatPaneUrl).createObject(paneHost, { conversationId: paneId })
                    }
                    next.anchors.fill = paneHost
                    pane = next
                    page.chatPane = next
                    spareLater.restart()
                }
                function prepareSpare() {
                    const types = page.chatPaneTypes
                    if (gone || spare || incubator || !types || types.status !== Component.Ready) return
                    const job = types.incubateObject(null, { visible: false, warmRows: !shownOnce },
                                                     Qt.Asynchronous)
                    const take = function() {
                        if (job.status !== Component.Ready) {
                            if (job.status === Component.Error) paneHost.incubator = null
                            return
                        }
                        paneHost.incubator = null
                        if (paneHost.gone) job.object.destroy()
                        else paneHost.spare = job.object
                    }
                    incubator = job
                    if (job.status === Component.Ready) take()
                    else job.onStatusChanged = take
                }
                // After the start or an open has settled.
                Timer {
                    id: spareLater
                    interval: 1000
                    onTriggered: {
                        paneHost.prepareSpare()
                        glyphWarmer.warm()
                    }
                }
                GlyphWarmer { id: glyphWarmer }
                readonly property var types: page.chatPaneTypes
                onTypesChanged: spareLater.restart()
                Connections {
                    target: page.chatPaneTypes
                    function onStatusChanged() { spareLater.restart() }
                }
                Binding { target: paneHost.pane; when: paneHost.pane !== null; property: "topInset"; value: page.inset }
                Binding {
                    target: paneHost.pane
                    when: paneHost.pane !== null
                    property: "infoOpen"
                    value: !!page.home && page.home.infoPanelOpen
                }
                Connections {
                    target: paneHost.pane
                    ignoreUnknownSignals: true
                    function onInfoToggleRequested() {
                        if (page.home) page.home.infoPanelOpen = !page.home.infoPanelOpen
                    }
                }
            }
        }
        // The information panel of the open conversation; the chat pane's information button
        // opens it. It closes with the conversation.
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            visible: infoPanel.visible
            color: Theme.outline
        }
        Rectangle {
            id: infoPanel
            Layout.fillHeight: true
            Layout.preferredWidth: 300
            visible: page.tab !== 2 && page.openConversation !== null && !!page.home
                     && page.home.infoPanelOpen
            color: Theme.surface
            // A string key, so that updates of the record keep the view: it follows them itself.
            readonly property string infoId: visible ? page.selectedId : ""
            Repeater {
                model: infoPanel.infoId !== "" ? [infoPanel.infoId] : []
                // By address (as the library below), so that its types are not read at start.
                delegate: Loader {
                    id: infoLoader
                    required property string modelData
                    anchors.fill: parent
                    anchors.topMargin: page.inset
                    Component.onCompleted: setSource("ConversationInfoView.qml", {
                        conversationId: modelData,
                        searchCallback: function() { if (page.chatPane) page.chatPane.openSearch() },
                        openConversationCallback: function(conversation) { page.openById(conversation.id) },
                        // A page function: the view is often gone when it is called.
                        closedCallback: page.closeAfterLeaving,
                        visible: Qt.binding(function() { return !page.libraryShown }),
                        openLibraryCallback: function(kind, item) {
                            page.libraryRequest = { conversationId: infoLoader.modelData, kind: kind, item: item }
                        },
                        showMessageCallback: function(m) { page.showStorageSource(infoLoader.modelData, m) }
                    })
                }
            }
            Repeater {
                model: infoPanel.infoId !== "" && page.libraryShown ? [page.libraryRequest] : []
                delegate: Loader {
                    id: libraryLoader
                    required property var modelData
                    anchors.fill: parent
                    anchors.topMargin: page.inset
                    Component.onCompleted: setSource("LibraryView.qml", {
                        conversationId: modelData.conversationId,
                        initialKind: modelData.kind,
                        initialItem: modelData.item,
                        backCallback: page.closeLibrary,
                        showMessageCallback: function(m) {
                            page.showStorageSource(libraryLoader.modelData.conversationId, m)
                        }
                    })
                }
            }
        }
    }
}
