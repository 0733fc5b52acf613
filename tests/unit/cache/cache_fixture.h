#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "services/local_database.h"
#include "services/session.h"
#include "test_support.h"

// A signed-in user with an in-memory secure store and a cache in a temporary folder.
class CacheFixture : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        session = std::make_unique<AppSession>(secure, prefs);
        session->setIdentity(kUser, QStringLiteral("Trần Thị Lan"), QString());
        database = makeDatabase();
    }

    std::unique_ptr<LocalDatabase> makeDatabase() {
        return std::make_unique<LocalDatabase>(*session, secure, folder.path());
    }

    // Closes the database as a restart of the application would.
    void restart() {
        database.reset();
        database = makeDatabase();
    }

    LocalDatabase::Handle open() { return korvi::test::await(database->current()); }

    QString dbPath() const { return folder.filePath(QStringLiteral("cache_") + kUser + ".db"); }
    QString key() const { return secure.values.value(LocalDatabase::keyEntry(kUser)); }

    static inline const QString kUser = QStringLiteral("u-lan");
    QTemporaryDir folder;
    MemorySecureStore secure;
    MemoryPreferences prefs;
    std::unique_ptr<AppSession> session;
    std::unique_ptr<LocalDatabase> database;
};
