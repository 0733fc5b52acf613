#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <memory>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "repositories/message_repository.h"
#include "services/session.h"
#include "services/signalr_service.h"
#include "test_support.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/client_core.h"
#include "viewmodels/conversation_list_vm.h"
#include "viewmodels/outbox_vm.h"

namespace chat_test {

inline const QString kMe = QStringLiteral("u-lan");
inline const QString kOther = QStringLiteral("u-minh");
inline const QString kConv = QStringLiteral("c-1");
inline const QString kElsewhere = QStringLiteral("c-2");

inline QDateTime minute(int n) {
    static const QDateTime start = QDateTime::currentDateTime().addDays(-2);
    return start.addSecs(60LL * n);
}

inline MessageDto message(const QString& id, const QString& sender, const QString& content, int at,
                          const QString& conversation = kConv) {
    MessageDto m;
    m.id = id;
    m.conversationId = conversation;
    m.senderId = sender;
    m.senderName = sender == kMe ? QStringLiteral("Trần Thị Lan") : QStringLiteral("Lê Văn Minh");
    m.content = content;
    m.sentAt = minute(at);
    return m;
}

// `count` messages of the other user, "m0" the oldest.
inline QList<MessageDto> history(int count, const QString& conversation = kConv) {
    QList<MessageDto> out;
    for (int i = 0; i < count; ++i)
        out << message(QStringLiteral("m%1").arg(i), kOther, QStringLiteral("tin %1").arg(i), i,
                       conversation);
    return out;
}

inline QStringList ids(const QList<MessageDto>& messages) {
    QStringList out;
    for (const MessageDto& m : messages) out << m.id;
    return out;
}

}  // namespace chat_test

// One signed-in client whose server cannot be reached and whose hub never connects: the chat
// reads the cache, pages back offline, and hears only the hub events the test emits.
class ChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        core = std::make_unique<ClientCore>(
            ClientCoreConfig{QUrl(QStringLiteral("http://127.0.0.1:9/")), true, folder.path()},
            secure, prefs);
        core->session().setIdentity(chat_test::kMe, QStringLiteral("Trần Thị Lan"), QString());
        core->messages().setWriteDelayMs(0);
        ConversationDto c;
        c.id = chat_test::kConv;
        c.name = QStringLiteral("Nhóm dự án");
        c.type = ConversationType::Group;
        c.unreadCount = 4;
        core->conversationList()->addOrUpdateConversation(c);
        outbox().setSender([this](SendMessageRequest r) -> QCoro::Task<SendResult> {
            sent << r;
            const SendResult result = answers.isEmpty() ? SendResult::Offline : answers.takeFirst();
            co_return result;
        });
    }
    void TearDown() override {
        if (vm) {
            // Whatever a test did, the rows QML sees are the messages of the state.
            EXPECT_EQ(vm->messagesModel()->rows(), vm->state().messages);
            core->viewModels().release<ChatVM>(vm->conversationId());
        }
        tester.reset();
        core.reset();
    }

    SignalRService& hub() { return core->hub(); }
    OutboxVM& outbox() { return *core->outbox(); }
    ConversationListVM& list() { return *core->conversationList(); }

    void cache(const QList<MessageDto>& messages) {
        core->messages().save(messages);
        korvi::test::await(core->messages().flush());
    }

    // Opens the chat and waits for the first load to end.
    ChatVM& open(const QString& id = chat_test::kConv) {
        vm = core->viewModels().acquire<ChatVM>(id);
        EXPECT_NE(vm, nullptr);
        vm->setSearchDebounceMs(0);
        tester = std::make_unique<QAbstractItemModelTester>(
            vm->messagesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_TRUE(
            korvi::test::waitUntil([this] { return !vm->isLoading() && !vm->isFetchingLatest(); }));
        return *vm;
    }

    // Writes the text in the composer and sends it.
    bool send(const QString& text) {
        vm->setMessageText(text);
        return vm->sendMessage();
    }

    QList<MessageDto> shown() const { return vm->state().messages; }

    QTemporaryDir folder;
    MemorySecureStore secure;
    MemoryPreferences prefs;
    std::unique_ptr<ClientCore> core;
    ChatVM* vm = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QList<SendMessageRequest> sent;
    QList<SendResult> answers;
};
