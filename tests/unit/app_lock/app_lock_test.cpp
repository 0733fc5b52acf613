#include "services/app_lock.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/session.h"
#include "test_support.h"
#include "viewmodels/app_lock_vm.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;

class AppLockTest : public ::testing::Test {
protected:
    void SetUp() override { session.setIdentity("u-lan", "Trần Thị Lan", ""); }
    QString record() const { return secure.values.value(AppLock::kPinKey); }

    MemorySecureStore secure;
    MemoryPreferences prefs;
    AppSession session{secure, prefs};
    AppLock lock{secure, session};
};

TEST_F(AppLockTest, StoresOnlyASaltedDigestOfThePin) {
    ASSERT_TRUE(await(lock.setPin("2580")));
    const QStringList parts = record().split(':');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], "u-lan");
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{22}==$").match(parts[1]).hasMatch())
        << qPrintable(parts[1]);
    EXPECT_EQ(parts[2], AppLock::_digest(parts[1], "2580"));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(parts[2]).hasMatch());

    // The same PIN again gets a new salt, so two records never match.
    ASSERT_TRUE(await(lock.setPin("2580")));
    EXPECT_NE(record().split(':')[1], parts[1]);
    EXPECT_NE(record().split(':')[2], parts[2]);
}

TEST_F(AppLockTest, VerifiesOnlyTheFourDigitsThatWereSet) {
    EXPECT_FALSE(await(lock.verify("2580")));  // no lock: nothing is right
    ASSERT_TRUE(await(lock.setPin("2580")));
    EXPECT_TRUE(await(lock.verify("2580")));
    for (const char* wrong : {"2581", "0852", "", "258", "25800", "258a", " 2580"})
        EXPECT_FALSE(await(lock.verify(QString::fromUtf8(wrong)))) << wrong;
    // Digits of other scripts are not PIN digits.
    EXPECT_FALSE(await(lock.verify(QStringLiteral("٢٥٨٠"))));
    for (const char* bad : {"", "123", "12345", "12a4", "١٢٣٤"})
        EXPECT_FALSE(await(lock.setPin(QString::fromUtf8(bad)))) << bad;
    EXPECT_TRUE(await(lock.verify("2580")));  // refused PINs replaced nothing
}

TEST_F(AppLockTest, OnlyAWellFormedRecordOfTheCurrentUserLocks) {
    const QString salt = QStringLiteral("c2FsdHNhbHRzYWx0c2FsdA==");
    const QString digest = AppLock::_digest(salt, "1111");
    const struct {
        const char* what;
        std::optional<QString> stored;
        bool locks;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"own", "u-lan:" + salt + ":" + digest, true},
        {"another user", "u-minh:" + salt + ":" + digest, false},
        {"two parts", "u-lan:" + digest, false},
        {"four parts", "u-lan:" + salt + ":" + digest + ":x", false},
        {"empty salt", "u-lan::" + digest, false},
        {"empty", QString(), false},
    };
    for (const auto& c : cases) {
        secure.values.remove(AppLock::kPinKey);
        if (c.stored) secure.values.insert(AppLock::kPinKey, *c.stored);
        EXPECT_EQ(await(lock.isEnabled()), c.locks) << c.what;
        EXPECT_EQ(await(lock.verify("1111")), c.locks) << c.what;
    }
    // Nobody signed in: nothing locks.
    secure.values.insert(AppLock::kPinKey, "u-lan:" + salt + ":" + digest);
    session.setIdentity({}, {}, {});
    EXPECT_FALSE(await(lock.isEnabled()));
}

TEST_F(AppLockTest, FailedAttemptsCountOnFromWhatIsStored) {
    const struct {
        std::optional<QString> stored;
        int next;
    } cases[] = {{std::nullopt, 1}, {"2", 3}, {"abc", 1}, {"-5", 1}, {"", 1}};
    for (const auto& c : cases) {
        secure.values.remove(AppLock::kFailedAttemptsKey);
        if (c.stored) secure.values.insert(AppLock::kFailedAttemptsKey, *c.stored);
        EXPECT_EQ(await(lock.addFailedAttempt()), c.next)
            << c.stored.value_or("absent").toStdString();
        EXPECT_EQ(secure.values.value(AppLock::kFailedAttemptsKey), QString::number(c.next));
    }
    // Setting a PIN and clearing the lock both start the count again.
    ASSERT_TRUE(await(lock.setPin("1234")));
    EXPECT_FALSE(secure.values.contains(AppLock::kFailedAttemptsKey));
    await(lock.addFailedAttempt());
    await(lock.clear());
    EXPECT_FALSE(secure.values.contains(AppLock::kFailedAttemptsKey));
    EXPECT_FALSE(secure.values.contains(AppLock::kPinKey));
}

QVariantMap unlock(AppLockVM& vm, const char* pin) {
    return await(vm.unlock(QString::fromLatin1(pin)));
}

TEST_F(AppLockTest, FourWrongPinsInARowEndTheSessionEvenAcrossRestarts) {
    ASSERT_TRUE(await(lock.setPin("2580")));
    {
        AppLockVM vm(lock);
        EXPECT_EQ(unlock(vm, "0000").value("error").toString(), "Sai mã PIN, còn 3 lần thử");
        EXPECT_EQ(unlock(vm, "1111").value("error").toString(), "Sai mã PIN, còn 2 lần thử");
    }
    // A restart: a new lock over the same store keeps the count.
    AppLock restarted(secure, session);
    AppLockVM vm(restarted);
    EXPECT_EQ(unlock(vm, "2222").value("error").toString(), "Sai mã PIN, còn 1 lần thử");
    const QVariantMap last = unlock(vm, "3333");
    EXPECT_TRUE(last.value("signOut").toBool());
    EXPECT_FALSE(last.contains("error"));
}

TEST_F(AppLockTest, TheRightPinUnlocksAndStartsTheCountAgain) {
    ASSERT_TRUE(await(lock.setPin("2580")));
    AppLockVM vm(lock);
    unlock(vm, "0000");
    unlock(vm, "0000");
    unlock(vm, "0000");
    EXPECT_TRUE(unlock(vm, "2580").value("ok").toBool());
    EXPECT_EQ(unlock(vm, "0000").value("error").toString(), "Sai mã PIN, còn 3 lần thử");
}

TEST_F(AppLockTest, TheViewModelFollowsTheLock) {
    AppLockVM off(lock);
    QSignalSpy changes(&off, &AppLockVM::stateChanged);
    EXPECT_FALSE(off.enabled());
    ASSERT_TRUE(await(off.setPin("2580")));
    EXPECT_TRUE(off.enabled());
    EXPECT_EQ(changes.count(), 1);

    AppLockVM later(lock);  // starts off and takes the stored state when it arrives
    ASSERT_TRUE(waitUntil([&] { return later.enabled(); }));

    await(later.disable());
    EXPECT_FALSE(later.enabled());
    EXPECT_FALSE(await(lock.isEnabled()));
    // A PIN set for one user does not lock out the next one.
    ASSERT_TRUE(await(lock.setPin("2580")));
    session.setIdentity("u-minh", "Lê Văn Minh", "");
    AppLockVM minh(lock);
    EXPECT_FALSE(await(lock.isEnabled()));
    EXPECT_FALSE(minh.enabled());
}

}  // namespace
