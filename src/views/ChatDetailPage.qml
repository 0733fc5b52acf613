import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The conversation's details, pushed from the single-pane chat page: "CHI TIẾT" over the
// conversation information view, whose full library opens over it. `done(result)` reaches the
// chat page when this page closes: "search", or a message to show in the chat.
RoutePage {
    id: page
    objectName: "chatDetailPage"
    property string conversationId
    property var done: null
    Accessible.role: Accessible.Pane
    Accessible.name: "Chi tiết hội thoại"

    function close(result) {
        const nav = NavigatorKey.navigator
        const callback = done
        if (nav && nav.currentItem === page) nav.pop()
        if (callback && result !== undefined) callback(result)
    }
    // After leaving or deleting the group: back to the first route.
    function backToFirst() {
        const nav = NavigatorKey.navigator
        if (nav && nav.depth > 1) nav.pop(nav.get(0))
    }
    property var libraryRequest: null
    Keys.onEscapePressed: {
        if (libraryRequest) libraryRequest = null
        else close()
    }

    header: Rectangle {
        height: 44 + DesktopWindow.captionHeight
        color: Theme.surface
        // Below the window's drawn caption.
        Item {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 44
            AppBackButton {
                objectName: "detailBack"
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                pressAction: function() {
                    if (page.libraryRequest) page.libraryRequest = null
                    else page.close()
                }
            }
            Text {
                anchors.centerIn: parent
                text: "CHI TIẾT"
                font.bold: true
                font.pixelSize: 16
                color: Theme.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outline }
    }

    ConversationInfoView {
        anchors.fill: parent
        visible: !page.libraryRequest
        conversationId: page.conversationId
        searchCallback: function() { page.close("search") }
        closedCallback: page.backToFirst
        openConversationCallback: function(conversation) {
            if (NavigatorKey.navigator) NavigatorKey.navigator.pushNamed("/chat", { conversation: conversation })
        }
        openLibraryCallback: function(kind, item) {
            page.libraryRequest = { kind: kind, item: item }
        }
        showMessageCallback: function(m) { page.close(m) }
    }
    Loader {
        anchors.fill: parent
        active: !!page.libraryRequest
        sourceComponent: LibraryView {
            conversationId: page.conversationId
            initialKind: page.libraryRequest.kind
            initialItem: page.libraryRequest.item
            backCallback: function() { page.libraryRequest = null }
            showMessageCallback: function(m) { page.close(m) }
        }
    }
}
