// The running client read over AT-SPI, as a screen reader on Linux reads it: the toolkit's
// accessibility bridge on the X11 platform, a private session bus and its accessibility bus.
#include <QApplication>

#include "atspi_reader.h"
#include "home_window_fixture.h"
#include "viewmodels/chat_vm.h"
#include "viewmodels/conversation_list_vm.h"

namespace {

class AtspiTree : public HomeUi {
protected:
    // Walks the tree again until an object satisfies `seen`, as the tree follows the screen.
    bool sees(const std::function<bool(const AtspiReader::Node&)>& seen, int timeoutMs = 10000) {
        return waitUntil(
            [&] {
                last = reader.walk(QCoreApplication::applicationName());
                return std::any_of(last.begin(), last.end(), seen);
            },
            timeoutMs);
    }
    static auto item(const QStringList& parts) {
        return [parts](const AtspiReader::Node& n) {
            if (n.role != QLatin1String("list item")) return false;
            for (const QString& p : parts)
                if (!n.name.contains(p)) return false;
            return true;
        };
    }
    QString dump() const {
        QString out;
        for (const auto& n : last)
            out += n.role + QStringLiteral(" | ") + n.name + QLatin1Char('\n');
        return out;
    }

    AtspiReader reader;
    QList<AtspiReader::Node> last;
};

TEST_F(AtspiTree, AScreenReaderFindsNamedRowsTheComposerTheSendButtonAndMessageRows) {
    ASSERT_TRUE(reader.connect()) << qPrintable(reader.error());
    QString minhId;
    for (const ConversationDto& c : serverDirect())
        if (c.name.contains(QStringLiteral("Minh"))) minhId = c.id;
    ASSERT_FALSE(minhId.isEmpty());

    // A new message from minh.le: his row reads his name, the unread count and the message.
    const QString incoming = QStringLiteral("Họp lúc 3 giờ chiều nhé");
    ASSERT_TRUE(await(minh->hub().sendMessage(
        SendMessageRequest::text(minhId, incoming, std::nullopt, newClientId()))));
    ConversationListVM* list = client->context()->conversationList();
    ASSERT_TRUE(waitUntil([&] {
        const auto c = list->find(minhId);
        return c && c->lastMessage && c->lastMessage->content == incoming;
    }));
    const int unread = list->find(minhId)->unreadCount;
    ASSERT_GT(unread, 0);
    EXPECT_TRUE(sees(item({QStringLiteral("Lê Văn Minh"),
                           QStringLiteral("%1 tin nhắn chưa đọc").arg(unread), incoming})))
        << qPrintable(dump());

    // Opened: the composer, the send button, and the rows with sender, time, text and state.
    client->context()->viewModels()->find<SelectedConversationVM>()->set(minhId);
    ChatVM* chat = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        chat = client->context()->viewModels()->find<ChatVM>(minhId);
        return chat && !chat->isLoading() && !chat->state().messages.isEmpty();
    }));
    chat->setMessageText(QStringLiteral("Em gửi báo cáo sau"));
    ASSERT_TRUE(chat->sendMessage());
    MessageDto own;
    ASSERT_TRUE(waitUntil([&] {
        own = chat->state().messages.last();
        return own.content == QStringLiteral("Em gửi báo cáo sau") && !own.sendStatus;
    }));
    ASSERT_TRUE(await(chat->editMessage(own, QStringLiteral("Em gửi báo cáo lúc 5 giờ"))));

    const QString received = chat->state()
                                 .messages.at(chat->state().messages.size() - 2)
                                 .sentAt.toLocalTime()
                                 .toString(QStringLiteral("HH:mm"));
    EXPECT_TRUE(sees(item({QStringLiteral("Bạn, "), QStringLiteral("Em gửi báo cáo lúc 5 giờ"),
                           QStringLiteral("đã sửa")})))
        << qPrintable(dump());
    const auto has = [&](const QString& role, const QString& name) {
        return std::any_of(last.begin(), last.end(), [&](const AtspiReader::Node& n) {
            return n.role == role && n.name == name;
        });
    };
    EXPECT_TRUE(std::any_of(last.begin(), last.end(),
                            item({QStringLiteral("Lê Văn Minh, "), received, incoming})))
        << qPrintable(dump());
    EXPECT_TRUE(has(QStringLiteral("text"), QStringLiteral("Soạn tin nhắn"))) << qPrintable(dump());
    EXPECT_TRUE(has(QStringLiteral("push button"), QStringLiteral("Gửi"))) << qPrintable(dump());
    // Up in the empty composer puts the keys on the newest row, which reports itself focused.
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_TRUE(sees([&](const AtspiReader::Node& n) {
        return n.focused && n.name.contains(QStringLiteral("Em gửi báo cáo lúc 5 giờ"));
    })) << qPrintable(dump());
    // Opened with unread messages: the first of them says so.
    EXPECT_TRUE(std::any_of(last.begin(), last.end(), [&](const AtspiReader::Node& n) {
        return n.role == QLatin1String("list item") &&
               n.description == QStringLiteral("Tin nhắn chưa đọc đầu tiên");
    })) << qPrintable(dump());
}

}  // namespace

int main(int argc, char** argv) {
    // The bridge exists on the X11 platform (the test runs under Xvfb) and is switched on
    // without a screen reader having asked for it.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    ClientApp::prepareProcess();
    // As the client makes it: its window and tray parts expect a widget application.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
