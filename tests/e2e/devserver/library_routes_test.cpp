// A conversation's library: kinds, filters, paging by time and refusals.
#include <QUrlQuery>

#include "devserver_fixture.h"
#include "server_state.h"

namespace devserver::test {
namespace {

class LibraryRoutesTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        lan = http->login("lan.tran");
        minh = http->login("minh.le");
        outsider = http->login("tuan.hoang");
        Store& store = server->state().store;
        Conversation c;
        c.name = QStringLiteral("Thư viện");
        c.members = {Member(lan.userId, true, true), Member(minh.userId)};
        conversationId = store.addConversation(c).id;
        // Message i is sent at minute i; the system, deleted and voice messages never count.
        text(1, lan.userId,
             "xem https://a.example/x và HTTPS://B.example/y?q=1 lại https://a.example/x");
        files(2, minh.userId, {{"p1.png", "image/png"}, {"p2.png", "image/png"}});
        files(3, lan.userId, {{"clip.mp4", "video/mp4"}});
        files(4, minh.userId, {{"report.pdf", "application/pdf"}});
        files(5, lan.userId, {{"plan.docx", "application/octet-stream"}});
        files(6, minh.userId, {{"voice.m4a", "audio/mp4"}}).attachments[0].durationMs = 3000;
        text(7, lan.userId, "https://system.example").type = kSystem;
        files(8, minh.userId, {{"gone.pdf", "application/pdf"}}).isDeleted = true;
        files(9, minh.userId, {{"data.xlsx", "application/octet-stream"}});
        files(10, lan.userId, {{"archive.zip", "application/zip"}});
        files(11, lan.userId, {{"slides.pptx", "application/octet-stream"}});
        files(12, minh.userId, {{"notes.txt", "text/plain"}});
    }
    QDateTime minute(int i) const { return QDateTime(QDate(2026, 3, 1), QTime(9, i), Qt::UTC); }
    Message& add(int at, const QString& sender, Message m) {
        m.conversationId = conversationId;
        m.senderId = sender;
        m.sentAt = minute(at);
        return server->state().store.appendMessage(std::move(m));
    }
    Message& text(int at, const QString& sender, const QString& content) {
        Message m;
        m.content = content;
        return add(at, sender, m);
    }
    Message& files(int at, const QString& sender, const QList<QPair<QString, QString>>& named) {
        Message m;
        m.type = kFile;
        for (const auto& [name, type] : named)
            m.attachments.append(
                Attachment{"a-" + name, name, type, "api/files/" + name, 100, {}, {}});
        return add(at, sender, m);
    }
    HttpResult library(const QString& query, const Session& who) {
        return http->get("api/conversations/" + conversationId + "/library?" + query,
                         who.accessToken);
    }
    // The file names or links of one page, in order.
    QStringList names(const QJsonObject& page) {
        QStringList out;
        for (const QJsonValue& v : page.value("items").toArray()) {
            const QJsonObject o = v.toObject();
            out << (o.contains("url")
                        ? o.value("url").toString()
                        : o.value("attachment").toObject().value("fileName").toString());
        }
        return out;
    }
    static QString time(const QDateTime& t) {
        return QString::fromLatin1(QUrl::toPercentEncoding(t.toString(Qt::ISODateWithMs)));
    }

    Session lan, minh, outsider;
    QString conversationId;
};

TEST_F(LibraryRoutesTest, EachKindAndFilterListsItsEntriesNewestFirst) {
    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {"kind=media", {"clip.mp4", "p1.png", "p2.png"}},
        {"kind=media&fileType=image", {"p1.png", "p2.png"}},
        {"kind=media&fileType=video", {"clip.mp4"}},
        {"kind=file",
         {"notes.txt", "slides.pptx", "archive.zip", "data.xlsx", "plan.docx", "report.pdf"}},
        {"kind=file&fileType=pdf", {"report.pdf"}},
        {"kind=file&fileType=word", {"plan.docx"}},
        {"kind=file&fileType=excel", {"data.xlsx"}},
        {"kind=file&fileType=powerpoint", {"slides.pptx"}},
        {"kind=file&fileType=archive", {"archive.zip"}},
        {"kind=file&fileType=other", {"notes.txt"}},
        {"kind=file&senderId=" + minh.userId, {"notes.txt", "data.xlsx", "report.pdf"}},
        {"kind=file&from=" + time(minute(5)) + "&to=" + time(minute(10)),
         {"data.xlsx", "plan.docx"}},
        {"kind=file&q=%20PLAN%20", {"plan.docx"}},
        {"kind=link", {"https://a.example/x", "HTTPS://B.example/y?q=1"}},
        {"kind=link&q=b.example", {"HTTPS://B.example/y?q=1"}},
        {"kind=link&senderId=" + minh.userId, {}},
    };
    for (const auto& c : cases) {
        const HttpResult r = library(c.query, lan);
        ASSERT_EQ(r.status, 200) << c.query.toStdString() << ": " << r.text().toStdString();
        EXPECT_EQ(names(r.object()), c.expected) << c.query.toStdString();
        EXPECT_FALSE(r.object().value("hasMore").toBool()) << c.query.toStdString();
    }
    // Entries carry their message; a picture of an album stands alone in its copy.
    const QJsonObject first = library("kind=media&fileType=image", lan).object();
    const QJsonObject p1 = first.value("items").toArray().at(0).toObject();
    EXPECT_EQ(p1.value("senderId").toString(), minh.userId);
    EXPECT_EQ(p1.value("attachments").toArray().size(), 1);
}

TEST_F(LibraryRoutesTest, PagesFollowEachOtherByTimeWithoutSplittingAnAlbum) {
    QStringList seen;
    QString before;
    QList<bool> more;
    for (int guard = 0; guard < 10; ++guard) {
        const HttpResult r = library("kind=file&pageSize=4" + before, lan);
        ASSERT_EQ(r.status, 200) << r.text().toStdString();
        const QJsonArray items = r.object().value("items").toArray();
        seen << names(r.object());
        more << r.object().value("hasMore").toBool();
        if (!more.last()) break;
        before = "&before=" + time(QDateTime::fromString(
                                  items.last().toObject().value("sentAt").toString(), Qt::ISODate));
    }
    EXPECT_EQ(more, QList<bool>({true, false}));
    EXPECT_EQ(seen, QStringList({"notes.txt", "slides.pptx", "archive.zip", "data.xlsx",
                                 "plan.docx", "report.pdf"}));

    // A page full after the video still takes the whole album behind it on the next page.
    const QJsonObject one = library("kind=media&pageSize=1", lan).object();
    EXPECT_EQ(names(one), QStringList({"clip.mp4"}));
    EXPECT_TRUE(one.value("hasMore").toBool());
    const QJsonObject rest =
        library("kind=media&pageSize=1&before=" + time(minute(3)), lan).object();
    EXPECT_EQ(names(rest), QStringList({"p1.png", "p2.png"}));
    EXPECT_FALSE(rest.value("hasMore").toBool());
}

TEST_F(LibraryRoutesTest, RefusesUnknownKindsAndTypesAndStrangers) {
    const struct {
        QString query;
        const Session* who;
        int status;
    } cases[] = {
        {"", &lan, 400},
        {"kind=photos", &lan, 400},
        {"kind=link&fileType=pdf", &lan, 400},
        {"kind=media&fileType=pdf", &lan, 400},
        {"kind=file&fileType=image", &lan, 400},
        {"kind=file&pageSize=0", &lan, 400},
        {"kind=file&from=yesterday", &lan, 400},
        {"kind=file", &outsider, 403},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library(c.query, *c.who).status, c.status) << c.query.toStdString();
}

}  // namespace
}  // namespace devserver::test
