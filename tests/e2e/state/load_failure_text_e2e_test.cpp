#include <functional>

#include "two_clients_fixture.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/contacts_vm.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

// An answer the client cannot read fails the load with a decoding error in English: the list,
// the chat and the directory show their own Vietnamese text instead.
TEST_F(TwoClients, UnreadableAnswersShowTheLoadsOwnTextNotTheDecodingError) {
    TestClient fresh(server->url());  // nothing shown yet, so its list load is a visible one
    ASSERT_TRUE(fresh.signIn(QStringLiteral("lan.tran")));
    ASSERT_TRUE(loadList(*a));
    ViewModelRegistry& vms = a->core->viewModels();
    const struct {
        const char* route;
        std::function<QString()> load;  // gives the error text shown afterwards
        QString expected;
    } cases[] = {
        {"api/conversations",
         [&] {
             await(fresh.list().loadConversations());
             return fresh.list().errorText();
         },
         QStringLiteral("Lỗi tải danh sách hội thoại")},
        {"api/conversations/{id}/messages",
         [&] {
             ChatVM* chat = vms.acquire<ChatVM>(directId);
             waitUntil([&] { return !chat->isLoading() && !chat->isFetchingLatest(); });
             const QString text = chat->errorText();
             vms.release<ChatVM>(directId);
             return text;
         },
         QStringLiteral("Lỗi tải tin nhắn")},
        {"api/users/contacts",
         [&] {
             ContactsVM* contacts = vms.acquire<ContactsVM>();
             await(contacts->loadContacts());
             const QString text = contacts->errorText();
             vms.release<ContactsVM>();
             return text;
         },
         QStringLiteral("Lỗi tải danh bạ")},
    };
    for (const QByteArray& body : {QByteArray(R"({"items":[]})"), QByteArray(R"([{"id":)")}) {
        for (const auto& c : cases) {
            server->forceRoute(
                {QString::fromLatin1(c.route), "GET", 200, body, "application/json", 0, 1});
            EXPECT_EQ(c.load(), c.expected) << c.route << " " << body.data();
        }
    }
}

}  // namespace
