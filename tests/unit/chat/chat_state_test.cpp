#include "viewmodels/chat_state.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

#include "chat_fixture.h"
#include "viewmodels/chat_messages_model.h"

using namespace chat_test;

namespace {

TEST(ChatStateTest, CopyWithKeepsWhatIsNotGivenAndClearsTheError) {
    ChatState before;
    before.messages = history(2);
    before.messageText = QStringLiteral("nháp");
    before.isLoading = false;
    before.error = QStringLiteral("Lỗi tải tin nhắn");
    before.replyingTo = before.messages[0];
    before.editing = before.messages[1];
    before.uploadProgress = 0.4;
    before.searchResults = {1};
    before.searchCurrentIndex = 0;

    const ChatState same = before.copyWith({});
    EXPECT_FALSE(same.error);
    EXPECT_EQ(same.messages, before.messages);
    EXPECT_EQ(same.messageText, before.messageText);
    EXPECT_FALSE(same.isLoading);
    EXPECT_EQ(same.replyingTo, before.replyingTo);
    EXPECT_EQ(same.editing, before.editing);
    EXPECT_EQ(same.uploadProgress, 0.4);
    EXPECT_EQ(same.searchResults, before.searchResults);

    EXPECT_EQ(before.copyWith({.error = QStringLiteral("x")}).error, QStringLiteral("x"));

    // A clear flag wins over a value given with it.
    const ChatState cleared = before.copyWith({.replyingTo = before.messages[1],
                                               .editing = before.messages[0],
                                               .uploadProgress = 0.9,
                                               .clearReply = true,
                                               .clearEditing = true,
                                               .clearUploadProgress = true});
    EXPECT_FALSE(cleared.replyingTo);
    EXPECT_FALSE(cleared.editing);
    EXPECT_FALSE(cleared.uploadProgress);
}

TEST(ChatStateTest, DerivedValues) {
    ChatState s;
    MessageDto deleted = message(QStringLiteral("m3"), kMe, QStringLiteral("x"), 3).asDeleted();
    MessageDto system = message(QStringLiteral("m4"), kMe, QStringLiteral("đã đổi tên nhóm"), 4);
    system.type = MessageType::System;
    s.messages = {message(QStringLiteral("m1"), kMe, QStringLiteral("của tôi"), 1),
                  message(QStringLiteral("m2"), kOther, QStringLiteral("của bạn"), 2), deleted,
                  system};
    EXPECT_EQ(s.lastOwnMessage(kMe)->id, QStringLiteral("m1"));
    EXPECT_FALSE(s.lastOwnMessage(QStringLiteral("nobody")));

    s.pinnedMessages = {s.messages[1]};
    EXPECT_TRUE(s.isPinned(s.messages[1]));
    EXPECT_FALSE(s.isPinned(s.messages[0]));

    EXPECT_EQ(s.searchLabel(), QStringLiteral("0/0"));
    EXPECT_EQ(s.currentMatchMessageIndex(), -1);
    s.searchResults = {0, 1, 3};
    s.searchCurrentIndex = 2;
    EXPECT_EQ(s.searchTotal(), 3);
    EXPECT_EQ(s.searchLabel(), QStringLiteral("3/3"));
    EXPECT_EQ(s.currentMatchMessageIndex(), 3);
    s.searchCurrentIndex = 3;
    EXPECT_EQ(s.currentMatchMessageIndex(), -1);
}

// The rows follow every list by inserts, removals, moves and dataChanged, never a reset.
TEST(ChatMessagesModelTest, ReachesEachListByRowChanges) {
    ChatMessagesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const QList<MessageDto> h = history(8);
    MessageDto edited = h[4];
    edited.content = QStringLiteral("sửa");
    MessageDto local = message(QStringLiteral("local-1"), kMe, QStringLiteral("ok"), 20);
    local.sendStatus = MessageSendStatus::Sending;

    const QList<QList<MessageDto>> steps = {
        h.mid(3),                                            // first page
        h,                                                   // older page in front
        h + QList<MessageDto>{local},                        // optimistic at the end
        h + QList<MessageDto>{h[0]},                         // a faulty list repeating an id
        h.mid(0, 4) + QList<MessageDto>{edited} + h.mid(5),  // one row changed
        QList<MessageDto>{h[7], h[1], h[2], h[0], h[5]},     // reordered and thinned
        {},
    };
    for (const QList<MessageDto>& step : steps) {
        model.setRows(step);
        EXPECT_EQ(model.rows(), step);
    }
    EXPECT_EQ(resets.count(), 0);
}

// Random insertions, removals, moves and edits anywhere, with a fixed seed.
TEST(ChatMessagesModelTest, RandomChangesReachTheirLists) {
    ChatMessagesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QRandomGenerator random(20260);
    QList<MessageDto> rows;
    int nextId = 0;
    for (int step = 0; step < 400; ++step) {
        QList<MessageDto> next = rows;
        const int changes = random.bounded(1, 4);
        for (int c = 0; c < changes; ++c) {
            const int at = next.isEmpty() ? 0 : random.bounded(int(next.size()));
            switch (random.bounded(4)) {
                case 0: {
                    const int id = nextId++;
                    next.insert(
                        random.bounded(int(next.size()) + 1),
                        message(QStringLiteral("r%1").arg(id), kOther, QStringLiteral("mới"), id));
                    break;
                }
                case 1:
                    if (!next.isEmpty()) next.removeAt(at);
                    break;
                case 2:
                    if (!next.isEmpty()) next.move(at, random.bounded(int(next.size())));
                    break;
                default:
                    if (!next.isEmpty()) next[at].content += u'!';
            }
        }
        model.setRows(next);
        ASSERT_EQ(model.rows(), next) << "step " << step;
        rows = next;
    }
}

TEST(ChatMessagesModelTest, AppendingToALongListTouchesOnlyTheNewRow) {
    ChatMessagesModel model;
    QList<MessageDto> rows = history(1000);
    model.setRows(rows);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    rows.append(message(QStringLiteral("new"), kOther, QStringLiteral("mới"), 2000));
    model.setRows(rows);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1000);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(removed.count(), 0);

    rows[10].content = QStringLiteral("sửa");
    model.setRows(rows);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 10);
    EXPECT_EQ(model.data(model.index(10), ChatMessagesModel::ContentRole), QStringLiteral("sửa"));
}

}  // namespace
