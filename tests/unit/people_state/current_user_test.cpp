/*
 * Checks how the user's avatar address is chosen, and that it survives a cancelled or failed
 * change. A table covers the address rule as a plain function with the time passed in. The other
 * tests share a session that already holds a picture and a server whose requests fail, and they
 * pass in callbacks for picking a picture and evicting an address, so that calls to both can be
 * recorded.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/api_service.h"
#include "services/session.h"
#include "test_support.h"
#include "viewmodels/current_user_vm.h"

using korvi::test::await;

// When the answer equals the current address, a time is appended with "?" or, if a query is
// already there, with "&". Any difference, such as v=3 after v=2, leaves the answer as it is.
TEST(AvatarUrlTest, AnUnchangedAnswerGetsAFreshTimeQuery) {
    const struct {
        const char* answer;
        const char* current;
        const char* stored;
    } cases[] = {
        {"https://h/api/users/u1/avatar", "https://h/api/users/u1/avatar",
         "https://h/api/users/u1/avatar?t=1700000000123"},
        {"https://h/a?v=2", "https://h/a?v=2", "https://h/a?v=2&t=1700000000123"},
        {"https://h/a?v=3", "https://h/a?v=2", "https://h/a?v=3"},
        // The stored address carries an earlier time query: the plain answer is already new.
        {"https://h/a", "https://h/a?t=5", "https://h/a"},
        {"https://h/a", "", "https://h/a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CurrentUserVM::_avatarUrlFor(c.answer, c.current, 1700000000123), c.stored)
            << c.answer << " after " << c.current;
    }
}

// A session with a picture, and a server that cannot be reached.
class CurrentUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.setIdentity("u1", "Trần Thị Lan", kOld);
        await(session.save());
    }
    void TearDown() override { api.dispose(); }

    const QString kOld = QStringLiteral("http://h/api/users/u1/avatar?v=1");
    MemorySecureStore secure;
    MemoryPreferences prefs;
    // Members are built in declaration order: the session needs both stores above it, and the api
    // below needs the session.
    AppSession session{secure, prefs};
    ApiService api{ApiService::Options{QUrl("http://127.0.0.1:9/"), HttpTimeouts{}, true}, session};
    QStringList sources;
    QStringList evicted;
};

TEST_F(CurrentUserTest, CancellingThePickerChangesNothing) {
    CurrentUserVM vm(
        session, api,
        [this](QString source) -> QCoro::Task<std::optional<QString>> {
            sources << source;
            co_return std::nullopt;
        },
        [this](QString url) { evicted << url; });
    QSignalSpy changes(&vm, &CurrentUserVM::stateChanged);
    EXPECT_FALSE(await(vm.pickAndUpload("camera")));
    EXPECT_EQ(sources, QStringList{"camera"});
    // A cancelled picker must not even raise the uploading flag, which would have published a
    // state.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(vm.isUploading());
    EXPECT_EQ(vm.avatarUrl(), kOld);
    EXPECT_TRUE(evicted.isEmpty());
}

TEST_F(CurrentUserTest, FailedChangesEndTheUploadAndKeepThePicture) {
    CurrentUserVM vm(
        session, api,
        [](QString) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> path = QString::fromUtf8("/tmp/picture.png");
            co_return path;
        },
        [this](QString url) { evicted << url; });
    QList<bool> uploading;
    QObject::connect(&vm, &CurrentUserVM::stateChanged, [&] { uploading << vm.isUploading(); });

    EXPECT_FALSE(await(vm.pickAndUpload("gallery")));
    EXPECT_FALSE(await(vm.removeAvatar()));
    // One true/false pair comes from the upload and one from the removal, so a failure also lowers
    // the flag.
    EXPECT_EQ(uploading, (QList<bool>{true, false, true, false}));
    EXPECT_EQ(vm.avatarUrl(), kOld);
    EXPECT_EQ(session.avatarUrl(), kOld);
    EXPECT_TRUE(evicted.isEmpty());
}

TEST_F(CurrentUserTest, ReSyncTakesTheSessionsPicture) {
    CurrentUserVM vm(session, api, {}, {});
    EXPECT_FALSE(await(vm.pickAndUpload("gallery")));  // no picker: as if cancelled
    session.setIdentity("u1", "Trần Thị Lan", "http://h/new");
    // The view model holds its own copy of the address, so the session's new one shows only after
    // reSyncAvatar.
    EXPECT_EQ(vm.avatarUrl(), kOld);
    vm.reSyncAvatar();
    EXPECT_EQ(vm.avatarUrl(), "http://h/new");
    EXPECT_EQ(vm.status(), OnlineStatus::Online);
}
