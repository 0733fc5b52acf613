import QtQuick
import QtTest
import KorviChat

TestCase {
    name: "ViewModels"

    Component {
        id: refComponent
        ViewModelRef {}
    }

    Component {
        id: rowsComponent
        ListView {
            width: 200; height: 400
            delegate: Text {
                required property string name
                required property var lastMessage
                required property int type
                required property int unreadCount
                text: name + ": " + lastMessage.content + " (" + unreadCount + ")"
                property bool isGroup: type === ModelEnums.ConversationType.Group
            }
        }
    }

    function cleanup() {
        ShellTest.setIdentity("")
    }

    function test_nothingIsMadeWhileNobodyIsSignedIn() {
        ShellTest.setIdentity("")
        const ref = createTemporaryObject(refComponent, this, {kind: "ConversationListVM"})
        compare(ref.vm, null)
        compare(AppContext.conversationList, null)
    }

    function test_screensShareOneViewModelAndRowsReachDelegates() {
        ShellTest.setIdentity("u1")
        const first = createTemporaryObject(refComponent, this, {kind: "ConversationListVM"})
        const second = createTemporaryObject(refComponent, this, {kind: "ConversationListVM"})
        verify(first.vm !== null)
        compare(first.vm, second.vm)
        compare(first.vm, AppContext.conversationList)

        ShellTest.addConversation("g1", "Phòng Kế toán", true)
        ShellTest.addConversation("d1", "Minh Lê", false)
        const view = createTemporaryObject(rowsComponent, this, {model: first.vm.filteredModel})
        compare(view.count, 2)
        view.currentIndex = 0
        compare(view.currentItem.text, "Minh Lê: Chào bạn (1)")
        verify(!view.currentItem.isGroup)
        view.currentIndex = 1
        verify(view.currentItem.isGroup)
        compare(first.vm.unreadTotal, 2)
    }

    function test_unknownKindGivesNothing() {
        ShellTest.setIdentity("u1")
        const ref = createTemporaryObject(refComponent, this, {kind: "NoSuchVM"})
        compare(ref.vm, null)
    }
}
