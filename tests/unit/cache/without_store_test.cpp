#include <QFile>

#include "cache_fixture.h"
#include "viewmodels/credential_store_vm.h"

using korvi::test::await;

namespace {

class WithoutStore : public CacheFixture {};

// With a store that refuses, the cache stays closed and its files untouched (they are kept for
// the key the store still holds); once the store answers again the same cache opens with its data.
TEST_F(WithoutStore, CacheWaitsForTheStoreAndKeepsItsFiles) {
    ASSERT_TRUE(open());
    await(open()->execute(QStringLiteral("create table kept (v text)")));
    await(open()->execute(QStringLiteral("insert into kept values ('v')")));
    restart();

    secure.refusing = true;
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(open(), nullptr) << "no new key is made while the store refuses";
    EXPECT_TRUE(QFile::exists(dbPath()));
    EXPECT_FALSE(secure.isAvailable());

    secure.refusing = false;
    ASSERT_TRUE(await(secure.write(QStringLiteral("probe"), QStringLiteral("1"))));
    const LocalDatabase::Handle db = open();
    ASSERT_TRUE(db);
    const QList<SqlRow> rows = await(db->select(QStringLiteral("select v from kept")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(0).toString(), QStringLiteral("v"));
}

// Tokens that could not be kept are not taken as kept: the next save tries again.
TEST_F(WithoutStore, SessionSavesAgainOnceTheStoreAnswers) {
    secure.refusing = true;
    session->setTokens(QStringLiteral("a1"), QStringLiteral("r1"));
    await(session->save());
    EXPECT_TRUE(session->persistedAccessToken().isEmpty());
    EXPECT_FALSE(prefs.contains(QStringLiteral("accessToken")));

    secure.refusing = false;
    await(session->save());
    EXPECT_EQ(session->persistedAccessToken(), QStringLiteral("a1"));
    EXPECT_EQ(secure.values.value(QStringLiteral("refreshToken")), QStringLiteral("r1"));
}

// The notice is due once per loss of the store, only while someone is signed in; a retry fails
// while the store refuses and keeps the session and opens the cache once it answers.
TEST_F(WithoutStore, NoticeIsDueOncePerLossAndRetryRecovers) {
    CredentialStoreVM vm(secure, *session, prefs, *database);
    EXPECT_FALSE(vm.noticeDue());

    secure.refusing = true;
    session->setTokens(QStringLiteral("a1"), QStringLiteral("r1"));
    await(session->save());
    EXPECT_TRUE(vm.unavailable());
    EXPECT_TRUE(vm.noticeDue());
    vm.noteStoreAppeared();
    EXPECT_TRUE(vm.storeAppeared());

    vm.acknowledge();
    EXPECT_FALSE(vm.noticeDue());
    EXPECT_FALSE(vm.storeAppeared());
    CredentialStoreVM nextRun(secure, *session, prefs, *database);
    EXPECT_FALSE(nextRun.noticeDue()) << "told once, not at every start";
    EXPECT_FALSE(await(nextRun.retryTask()));

    secure.refusing = false;
    EXPECT_TRUE(await(nextRun.retryTask()));
    EXPECT_FALSE(nextRun.unavailable());
    EXPECT_EQ(secure.values.value(QStringLiteral("accessToken")), QStringLiteral("a1"));
    EXPECT_TRUE(QFile::exists(dbPath()));

    // A later loss is told again.
    secure.refusing = true;
    session->setTokens(QStringLiteral("a2"), QStringLiteral("r2"));
    await(session->save());
    EXPECT_TRUE(nextRun.noticeDue());
}

}  // namespace
