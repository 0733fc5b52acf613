#include <QFile>

#include "cache_fixture.h"

using korvi::test::await;

namespace {
const QString kInsertConversation =
    QStringLiteral("insert into conversations (id, position, json) values (?, ?, ?)");

qint64 conversationRows(const LocalDatabase::Handle& db) {
    return await(db->select(QStringLiteral("select count(*) from conversations")))
        .first()
        .value(0)
        .toLongLong();
}
}  // namespace

using LocalDatabaseTest = CacheFixture;

TEST_F(LocalDatabaseTest, KeepsDataAndKeyAcrossRestart) {
    auto db = open();
    ASSERT_TRUE(db);
    const QString firstKey = key();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(firstKey).hasMatch());
    EXPECT_FALSE(await(database->hasCache()));
    await(db->execute(kInsertConversation, {"c1", 0, "{}"}));
    EXPECT_TRUE(await(database->hasCache()));
    db.reset();
    restart();
    db = open();
    ASSERT_TRUE(db);
    EXPECT_EQ(conversationRows(db), 1);
    EXPECT_EQ(key(), firstKey);
}

// Whatever makes the file unreadable, the cache starts again empty with a fresh key and works.
TEST_F(LocalDatabaseTest, UnreadableCacheIsRecreated) {
    struct Case {
        const char* name;
        std::function<void(CacheFixture&)> spoil;
    };
    const QList<Case> cases{
        {"wrong key",
         [](CacheFixture& f) {
             f.secure.values.insert(LocalDatabase::keyEntry(kUser), LocalDatabase::newKey());
         }},
        {"key deleted",
         [](CacheFixture& f) { f.secure.values.remove(LocalDatabase::keyEntry(kUser)); }},
        {"empty stored key",
         [](CacheFixture& f) {
             f.secure.values.insert(LocalDatabase::keyEntry(kUser), QString());
         }},
        {"damaged file",
         [](CacheFixture& f) {
             QFile file(f.dbPath());
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(0);
             file.write(QByteArray(4096, '\x5a'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = open();
        ASSERT_TRUE(db);
        await(db->execute(kInsertConversation, {"c1", 0, "{}"}));
        db.reset();
        database.reset();
        c.spoil(*this);
        const QString spoiledKey = key();
        database = makeDatabase();
        db = open();
        ASSERT_TRUE(db) << "the cache must carry on";
        EXPECT_EQ(conversationRows(db), 0);
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(key()).hasMatch());
        EXPECT_NE(key(), spoiledKey);
        await(db->execute(kInsertConversation, {"c2", 0, "{}"}));
        EXPECT_EQ(conversationRows(db), 1);
        await(database->deleteForUser(kUser));
    }
}

TEST_F(LocalDatabaseTest, ConcurrentCallersShareOneOpenAndOneKey) {
    auto a = database->current();
    auto b = database->current();
    auto c = database->current();
    const auto da = await(std::move(a));
    const auto db = await(std::move(b));
    const auto dc = await(std::move(c));
    ASSERT_TRUE(da);
    EXPECT_EQ(da, db);
    EXPECT_EQ(da, dc);
    EXPECT_EQ(secure.writes, 1);
}

TEST_F(LocalDatabaseTest, FileHoldsNoPlaintext) {
    const QByteArray secret = QStringLiteral("Mật khẩu kho là 7391-ZEBRA").toUtf8();
    auto db = open();
    ASSERT_TRUE(db);
    const QString json = QStringLiteral("{\"content\":\"%1\"}").arg(QString::fromUtf8(secret));
    await(db->execute(QStringLiteral("insert into messages (id, conversationId, sentAt, json) "
                                     "values (?, ?, ?, ?)"),
                      {"m1", "c1", 1, json}));
    // Checked both while the page sits in the write-ahead log and after it reached the file.
    for (int round = 0; round < 2; ++round) {
        QByteArray all;
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) {
            QFile f(folder.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            all += f.readAll();
        }
        EXPECT_GT(all.size(), 0);
        EXPECT_FALSE(all.contains(secret)) << "round " << round;
        EXPECT_FALSE(all.contains("7391-ZEBRA"));
        // Nor the folded words of the search index, which lives in the same file.
        EXPECT_FALSE(all.contains("mat khau")) << "round " << round;
        EXPECT_FALSE(all.contains("zebra")) << "round " << round;
        EXPECT_FALSE(all.contains("SQLite format 3"));
        EXPECT_FALSE(all.contains("conversationId"));
        await(db->execute(QStringLiteral("pragma wal_checkpoint(truncate)")));
    }
}

TEST_F(LocalDatabaseTest, SignOutDeletesFilesAndKey) {
    session->setCacheDeleter([this](QString userId) { return database->deleteForUser(userId); });
    auto db = open();
    ASSERT_TRUE(db);
    await(db->execute(kInsertConversation, {"c1", 0, "{}"}));
    {
        QFile journal(dbPath() + "-journal");  // left behind by an older engine, say
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::exists(dbPath()));
    ASSERT_TRUE(QFile::exists(dbPath() + "-wal"));
    const QString oldKey = key();
    db.reset();

    await(session->clear());
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFile::exists(dbPath() + suffix)) << suffix;
    EXPECT_FALSE(secure.values.contains(LocalDatabase::keyEntry(kUser)));

    // Signing in again starts empty with a new key.
    session->setIdentity(kUser, QString(), QString());
    db = open();
    ASSERT_TRUE(db);
    EXPECT_EQ(conversationRows(db), 0);
    EXPECT_NE(key(), oldKey);
}

TEST_F(LocalDatabaseTest, UnusableUserIdsGetNoCache) {
    for (const QString& id : {QString(), QStringLiteral(".."), QStringLiteral("."),
                              QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                              QStringLiteral("c:x"), QStringLiteral("a\nb")}) {
        SCOPED_TRACE(id.toStdString());
        session->setIdentity(id, QString(), QString());
        EXPECT_FALSE(open());
        EXPECT_FALSE(await(database->hasCache()));
    }
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(secure.writes, 0);
}

TEST_F(LocalDatabaseTest, SwitchingUsersClosesTheFormerDatabase) {
    auto first = open();
    ASSERT_TRUE(first);
    session->setIdentity(QStringLiteral("u-minh"), QString(), QString());
    auto second = open();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_THROW(await(first->select(QStringLiteral("select 1"))), SqlError);
    EXPECT_EQ(await(second->select(QStringLiteral("select 1"))).size(), 1);
    EXPECT_TRUE(QFile::exists(folder.filePath("cache_u-minh.db")));
}
