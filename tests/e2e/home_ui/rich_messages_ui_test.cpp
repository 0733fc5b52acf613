// Polls and shared places in the real window, against the development server, with minh.le's
// client core on the other side of the conversation.
#include <QSignalSpy>

#include "app/places.h"
#include "open_chat_fixture.h"

namespace {

class RichMessagesUi : public OpenChatUi {
protected:
    void SetUp() override {
        // This machine has no position service a test could rely on: none at all.
        Places::setSourceFactory([](QObject*) { return nullptr; });
        OpenChatUi::SetUp();
        if (HasFatalFailure()) return;
        Places::setServices(server->url().toString() + QStringLiteral("tiles/{z}/{x}/{y}.png"),
                            server->url().resolved(QUrl(QStringLiteral("geocoder/"))));
    }
    void openAttachEntry(const QString& label) {
        click(find("composerAttach"));
        // The menu's own entry: a chat row or preview may carry the same words.
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            QList<QQuickItem*> items{window->contentItem()};
            while (!items.isEmpty() && !entry) {
                QQuickItem* item = items.takeFirst();
                if (!item->isVisible()) continue;
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
                if (a && a->role() == QAccessible::MenuItem && a->text(QAccessible::Name) == label)
                    entry = item;
                items.append(item->childItems());
            }
            return entry != nullptr;
        }));
        click(entry);
    }
    // Key presses carrying each character, as a keyboard sends them.
    void type(QQuickItem* field, const QString& text) {
        field->forceActiveFocus();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(window, &press);
            QGuiApplication::sendEvent(window, &release);
        }
    }
    QQuickItem* shown(const char* name) {
        QQuickItem* item = nullptr;
        waitUntil([&] { return (item = find(name)) && item->isVisible(); });
        return item;
    }
    const devserver::Message* serverMessage(const QString& id) const {
        for (const auto& m : server->state().store.messages(conversationId))
            if (m.id == id) return &m;
        return nullptr;
    }
    QStringList serverVoters(const QString& messageId, const QString& option) const {
        const devserver::Message* m = serverMessage(messageId);
        if (!m || !m->poll) return {};
        for (const auto& o : m->poll->options)
            if (o.text == option) return o.voterIds;
        return {};
    }
    // The option row of the newest poll bubble, by its spoken name.
    QQuickItem* optionRow(const QString& text, int votes) {
        QQuickItem* row = nullptr;
        waitUntil([&] {
            return (row = named(text + QStringLiteral(", %1 người chọn").arg(votes), newestRow()));
        });
        return row;
    }
    bool confirm(const QString& label) {
        if (!waitUntil([&] { return find("confirmContent") != nullptr; })) return false;
        QQuickItem* b = named(label, find("confirmContent"));
        if (!b) return false;
        click(b);
        return waitUntil([&] { return find("confirmContent") == nullptr; });
    }
};

TEST_F(RichMessagesUi, APollIsCreatedVotedChangedClosedAndItsVotersShown) {
    openAttachEntry(QStringLiteral("Bình chọn"));
    QQuickItem* question = shown("pollQuestion");
    ASSERT_TRUE(question);
    ASSERT_TRUE(waitUntil([&] { return question->hasActiveFocus(); }));
    // Two fields, no remove buttons; checked in order: the question, then distinct options.
    EXPECT_FALSE(find("pollRemoveOption0")->isVisible());
    click(find("pollCreate"));
    EXPECT_EQ(find("pollError")->property("text").toString(),
              QStringLiteral("Vui lòng nhập câu hỏi"));
    type(question, QStringLiteral("Trưa nay ăn gì?"));
    type(find("pollOption0"), QStringLiteral("Phở"));
    type(find("pollOption1"), QStringLiteral(" Phở "));
    click(find("pollCreate"));
    EXPECT_EQ(find("pollError")->property("text").toString(),
              QStringLiteral("Cần ít nhất 2 lựa chọn khác nhau"));
    click(find("pollAddOption"));
    QQuickItem* third = shown("pollOption2");
    ASSERT_TRUE(third);
    EXPECT_TRUE(find("pollRemoveOption0")->isVisible());
    type(third, QStringLiteral("Bún chả"));
#ifdef SCREENS_DIR
    shoot("poll_dialog.png");
#endif
    QSignalSpy minhGot(&minh->hub(), &SignalRService::messageReceived);
    click(find("pollCreate"));

    ASSERT_TRUE(waitUntil([&] {
        return newest().poll && newest().poll->question == QStringLiteral("Trưa nay ăn gì?");
    }));
    const MessageDto poll = newest();
    ASSERT_EQ(poll.poll->options.size(), 2);  // the repeated "Phở" went
    EXPECT_FALSE(poll.poll->allowMultiple);
    ASSERT_TRUE(waitUntil([&] { return !minhGot.isEmpty(); }));
    EXPECT_EQ(minhGot.last()[0].value<MessageDto>().id, poll.id);
    const QString pho = poll.poll->options[0].id;
    const QString bun = poll.poll->options[1].id;

    // minh votes from his client; the bubble here follows the server's event.
    ASSERT_TRUE(await(minh->hub().votePoll(poll.id, {bun})));
    ASSERT_TRUE(optionRow(QStringLiteral("Bún chả"), 1));

    // Tapping: choose, change, then withdraw by tapping the chosen one again.
    const QString me = client->context()->session()->userId();
    click(optionRow(QStringLiteral("Phở"), 0));
    ASSERT_TRUE(
        waitUntil([&] { return serverVoters(poll.id, QStringLiteral("Phở")) == QStringList{me}; }));
    ASSERT_TRUE(optionRow(QStringLiteral("Phở"), 1));
#ifdef SCREENS_DIR
    shoot("poll_bubble_votes.png");
#endif
    click(optionRow(QStringLiteral("Bún chả"), 1));
    ASSERT_TRUE(waitUntil([&] {
        return serverVoters(poll.id, QStringLiteral("Bún chả")).size() == 2 &&
               serverVoters(poll.id, QStringLiteral("Phở")).isEmpty();
    }));
    click(optionRow(QStringLiteral("Bún chả"), 2));
    ASSERT_TRUE(waitUntil([&] {
        return serverVoters(poll.id, QStringLiteral("Bún chả")) ==
               QStringList{minh->session().userId()};
    }));
    ASSERT_TRUE(optionRow(QStringLiteral("Bún chả"), 1));

    // The voters: minh under "BÚN CHẢ - 1".
    click(named(QStringLiteral("Xem chi tiết"), newestRow()));
    ASSERT_TRUE(shown("pollVotersList"));
    QQuickItem* votersList = find("pollVotersList");
    ASSERT_TRUE(waitUntil([&] {
        return named(QStringLiteral("BÚN CHẢ - 1"), votersList) &&
               named(minh->session().displayName(), votersList);
    }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(
        waitUntil([&] { return !find("pollVotersList") || !find("pollVotersList")->isVisible(); }));

    // Closing asks first; minh's client hears of it and nobody can vote any more.
    QSignalSpy minhPolls(&minh->hub(), &SignalRService::pollUpdated);
    click(named(QStringLiteral("Kết thúc bình chọn"), newestRow()));
    ASSERT_TRUE(confirm(QStringLiteral("Kết thúc")));
    ASSERT_TRUE(waitUntil([&] {
        return !minhPolls.isEmpty() && minhPolls.last()[0].value<PollUpdatedEvent>().poll.isClosed;
    }));
    ASSERT_TRUE(waitUntil([&] { return newest().poll && newest().poll->isClosed; }));
    EXPECT_FALSE(named(QStringLiteral("Kết thúc bình chọn"), newestRow()));
    QQuickItem* closedRow = optionRow(QStringLiteral("Phở"), 0);
    ASSERT_TRUE(closedRow);
    EXPECT_FALSE(closedRow->activeFocusOnTab());
}

TEST_F(RichMessagesUi, APlaceIsPickedOnDevserverTilesSentAndReceived) {
    server->resetRequestCounts();
    openAttachEntry(QStringLiteral("Vị trí"));
    QQuickItem* map = shown("locationMap");
    ASSERT_TRUE(map);
    // The tiles come from the development server; the address of the centre arrives.
    ASSERT_TRUE(waitUntil([&] { return map->property("tilesReady").toInt() >= 4; }, 10000));
    EXPECT_GT(server->requestCount(QStringLiteral("GET tiles/{z}/{x}/{y}")), 0);
    QQuickItem* send = find("locationSend");
    QQuickItem* address = find("locationAddress");
    ASSERT_TRUE(waitUntil([&] { return send->isEnabled(); }));
    EXPECT_TRUE(address->property("text").toString().endsWith(
        QStringLiteral("Quận 1, Thành phố Hồ Chí Minh")));

    // Without a position service the button says so, and nothing waits.
    click(find("myPositionButton"));
    ASSERT_TRUE(
        waitUntil([&] { return named(QStringLiteral("Hãy bật dịch vụ vị trí trên thiết bị")); }));

    // Dragging moves the centre: the address is looked up again once the map rests.
    const double before = map->property("longitude").toDouble();
    const QPoint from = centreOf(map);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(window, from + QPoint(-20 * step, 0));
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(address->property("text").toString(), QStringLiteral("Đang định vị..."));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(-160, 0));
    ASSERT_TRUE(waitUntil([&] { return send->isEnabled(); }));
    const double after = map->property("longitude").toDouble();
    EXPECT_GT(after, before);
    const double latitude = map->property("latitude").toDouble();
#ifdef SCREENS_DIR
    shoot("location_picker.png");
#endif

    QSignalSpy minhGot(&minh->hub(), &SignalRService::messageReceived);
    click(send);
    ASSERT_TRUE(waitUntil([&] { return !minhGot.isEmpty(); }));
    const MessageDto received = minhGot.last()[0].value<MessageDto>();
    ASSERT_TRUE(received.location);
    EXPECT_NEAR(received.location->longitude, after, 1e-7);
    EXPECT_NEAR(received.location->latitude, latitude, 1e-7);
    ASSERT_TRUE(received.location->address);

    // The bubble draws its own map from the same tiles.
    ASSERT_TRUE(waitUntil([&] { return newest().location.has_value(); }));
    QQuickItem* bubbleMap = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        bubbleMap = below(newestRow(), "bubbleMap");
        return bubbleMap && bubbleMap->property("tilesReady").toInt() > 0;
    }));
}

TEST_F(RichMessagesUi, AContactCardIsSentFromThePickerAndOpensItsConversation) {
    openAttachEntry(QStringLiteral("Danh thiếp"));
    QQuickItem* search = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (search = named(QStringLiteral("Tìm theo tên NV, phòng ban..."))); }));
    type(search, QStringLiteral("Đặng Minh Đức"));
    QQuickItem* person = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (person = named(QStringLiteral("Đặng Minh Đức"),
                               named(QStringLiteral("Danh sách người"))));
    }));
    QSignalSpy minhGot(&minh->hub(), &SignalRService::messageReceived);
    click(person);

    ASSERT_TRUE(waitUntil([&] { return !minhGot.isEmpty(); }));
    const MessageDto card = minhGot.last()[0].value<MessageDto>();
    ASSERT_TRUE(card.contactCard);
    EXPECT_EQ(card.content, QStringLiteral("Danh thiếp: Đặng Minh Đức"));
    EXPECT_EQ(card.contactCard->department, QStringLiteral("Phòng Kỹ thuật"));
    ASSERT_TRUE(waitUntil([&] { return newest().id == card.id; }));
    QQuickItem* department = below(newestRow(), "department");
    ASSERT_TRUE(department);
    EXPECT_EQ(department->property("text").toString(), QStringLiteral("Phòng Kỹ thuật"));

    // "Nhắn tin" on the card opens the conversation with that person.
    QQuickItem* open = named(QStringLiteral("Nhắn tin"), newestRow());
    ASSERT_TRUE(open);
    click(open);
    ASSERT_TRUE(
        waitUntil([&] { return !selectedId().isEmpty() && selectedId() != conversationId; }));
    const ConversationDto* opened = nullptr;
    for (const ConversationDto& c : client->context()->conversationList()->state().conversations)
        if (c.id == selectedId()) opened = &c;
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->type, ConversationType::Direct);
    EXPECT_TRUE(opened->name.contains(QStringLiteral("Đức")));
}

}  // namespace
