import QtQuick
import KorviChat

// Drafts of a host's composer: the stored one goes into the field, also when it arrives after
// the host opened (the drafts finished loading) while the field is empty; the field is stored
// while not editing, and the end of an edit puts the draft back.
QtObject {
    id: keeper
    property var chat: null
    property string conversationId
    // Puts a text into the host's field.
    property var setText: function(value) {}

    function takeDraft() {
        // The chat's text is the field's: the field's own property may lag inside its change.
        if (!chat || conversationId === "" || !AppContext.drafts || chat.messageText !== ""
                || chat.editing)
            return
        const draft = AppContext.drafts.draft(conversationId)
        if (draft === "") return
        setText(draft)
        chat.setMessageText(draft)
    }
    readonly property Connections _drafts: Connections {
        target: AppContext.drafts
        function onDraftsChanged() { keeper.takeDraft() }
    }
    // A host given its conversation after it was built gets the two in either order.
    onChatChanged: takeDraft()
    onConversationIdChanged: takeDraft()
    readonly property string draftKey: chat && !chat.editing ? chat.messageText : "\u0000editing"
    onDraftKeyChanged: {
        if (chat && !chat.editing && AppContext.drafts && conversationId !== "")
            AppContext.drafts.set(conversationId, chat.messageText)
    }
    readonly property bool editing: !!chat && !!chat.editing
    onEditingChanged: if (!editing && chat) setText(chat.messageText)
    Component.onCompleted: takeDraft()
}
