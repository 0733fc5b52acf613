// Updates against the development server: what counts as an update, the download and its
// verification, and the whole hand-over to the real updater in a temporary installation.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "dev_server.h"
#include "platform/desktop_updater.h"
#include "services/update_service.h"
#include "test_support.h"
#include "viewmodels/update_vm.h"
#include "zip_writer.h"

namespace {

using korvi::test::await;
using korvi::test::waitUntil;
using korvi::test::writeFile;
using korvi::test::zipArchive;
using korvi::test::ZipFileEntry;

constexpr int kOwnCode = 261010001;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return files;
}

TEST(UpdateAnswer, OnlyANewerVersionWithAnAddressIsAnUpdate) {
    const auto answer = [](const QString& data) {
        return QStringLiteral(R"({"isOk":true,"data":%1})").arg(data).toUtf8();
    };
    const struct {
        const char* what;
        QByteArray body;
        bool update;
    } cases[] = {
        {"one more",
         answer(R"({"version":"1.0.1","versionCode":261010002,"url":"https://u/p.zip"})"), true},
        {"code as text", answer(R"({"versionCode":"261010002","url":"https://u/p.zip"})"), true},
        {"same code", answer(R"({"versionCode":261010001,"url":"https://u/p.zip"})"), false},
        {"older", answer(R"({"versionCode":1,"url":"https://u/p.zip"})"), false},
        {"no address", answer(R"({"versionCode":261010002,"url":""})"), false},
        {"no code", answer(R"({"url":"https://u/p.zip"})"), false},
        {"data not an object", answer(R"([{"versionCode":261010002,"url":"x"}])"), false},
        {"data absent", R"({"isOk":true})", false},
        {"not ok", R"({"isOk":false,"data":{"versionCode":261010002,"url":"x"}})", false},
        {"ok as text", R"({"isOk":"true","data":{"versionCode":261010002,"url":"x"}})", false},
        {"array", "[1,2]", false},
        {"garbage", "<html>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateService::_readAnswer(c.body, kOwnCode).has_value(), c.update) << c.what;

    const auto v = UpdateService::_readAnswer(
        answer(
            R"({"id":3,"fK_App":6,"version":"1.0.1","versionCode":261010002,"url":"https://u/p.zip",
                   "checksum":"AB","releaseNote":null,"forceUpdate":"true"})"),
        kOwnCode);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->releaseNote, "");
    EXPECT_FALSE(v->forceUpdate);  // only the literal true forces
    EXPECT_EQ(UpdateFiles::packageName(*v), "KorviChatUpdate.1.0.1+261010002.zip");
}

// An installation as the client finds itself in: the folder, its marker and the updater.
struct Installation {
    QTemporaryDir root;
    QString folder = root.filePath("KorviChat");  // the name is compared without case
    Installation() {
        QDir().mkpath(folder);
        writeFile(folder + "/version.txt", "1.0.0+261010001");
        QFile::copy(UPDATER_EXE, folder + "/" + DesktopUpdater::kUpdaterName);
    }
};

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions o;
        o.testControls = true;
        server = std::make_unique<devserver::DevServer>(o);
        ASSERT_TRUE(server->start());
        service = std::make_unique<UpdateService>(server->url(), kOwnCode,
                                                  UpdateFiles::folderIn(temp.path()), true);
        updater = std::make_unique<DesktopUpdater>(DesktopUpdater::Setup{
            install.folder, "korvichat-client", UpdateFiles::folderIn(temp.path()),
            /*processId=*/0, [this] { ++quits; }});
        vm = std::make_unique<UpdateVM>(*service, *updater);
    }
    devserver::UpdateOffer offer(const QByteArray& package) {
        devserver::UpdateOffer o;
        o.version = QStringLiteral("1.0.1");
        o.versionCode = kOwnCode + 1;
        o.package = package;
        return o;
    }
    QStringList packagesOnDisk() const {
        return QDir(UpdateFiles::folderIn(temp.path())).entryList(QDir::Files);
    }

    Installation install;
    QTemporaryDir temp;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<UpdateService> service;
    std::unique_ptr<DesktopUpdater> updater;
    std::unique_ptr<UpdateVM> vm;
    int quits = 0;
};

TEST_F(UpdateTest, OnlyAnInstalledCopyWithItsUpdaterUpdatesItself) {
    EXPECT_TRUE(updater->isAvailable());
    const struct {
        const char* what;
        std::function<void(QString)> damage;
    } cases[] = {
        {"no marker", [](QString f) { QFile::remove(f + "/version.txt"); }},
        {"no updater", [](QString f) { QFile::remove(f + "/" + DesktopUpdater::kUpdaterName); }},
        {"another folder", [](QString f) { QDir().rename(f, f + "-dev"); }},
    };
    for (const auto& c : cases) {
        Installation other;
        c.damage(other.folder);
        DesktopUpdater elsewhere({other.folder, "x", temp.path(), 0, {}});
        EXPECT_FALSE(elsewhere.isAvailable()) << c.what;
        UpdateVM unsupported(*service, elsewhere);
        server->offerUpdate(offer("PK"));
        EXPECT_FALSE(await(unsupported.checkForUpdate())) << c.what;
        EXPECT_FALSE(await(unsupported.prefetch(AppVersion{})));
    }
}

TEST_F(UpdateTest, AnUnreachableServerGivesNothingAndTheMessage) {
    const QUrl url = server->url();
    server->stop();
    EXPECT_FALSE(await(vm->checkForUpdate()));
    EXPECT_EQ(vm->errorMessage(), "Không kiểm tra được bản cập nhật, vui lòng thử lại");
    // The next good check clears it.
    devserver::DevServerOptions again;
    again.port = quint16(url.port());
    server = std::make_unique<devserver::DevServer>(again);
    ASSERT_TRUE(server->start());
    EXPECT_FALSE(await(vm->checkForUpdate()));
    EXPECT_EQ(vm->errorMessage(), "");
}

TEST_F(UpdateTest, APackageInPlaceAndVerifiedIsNotDownloadedAgain) {
    server->offerUpdate(offer(zipArchive({{"version.txt", "1.0.1+261010002"}})));
    const auto version = await(vm->checkForUpdate());
    ASSERT_TRUE(version);
    EXPECT_EQ(vm->state().latest->versionCode, kOwnCode + 1);
    ASSERT_TRUE(await(vm->prefetch(*version)));
    ASSERT_TRUE(await(vm->prefetch(*await(vm->checkForUpdate()))));
    EXPECT_EQ(server->requestCount("GET updates/{file}"), 1);
    EXPECT_EQ(packagesOnDisk(), QStringList{"KorviChatUpdate.1.0.1+261010002.zip"});

    // A newer version replaces the older package.
    devserver::UpdateOffer newer = offer("PK newer");
    newer.versionCode = kOwnCode + 2;
    server->offerUpdate(newer);
    ASSERT_TRUE(await(vm->prefetch(*await(vm->checkForUpdate()))));
    EXPECT_EQ(packagesOnDisk(), QStringList{"KorviChatUpdate.1.0.1+261010003.zip"});
}

// Nothing unverified reaches the updater: the package is deleted, the installation and the
// process stay as they were, and the user reads why.
TEST_F(UpdateTest, AFailedOrUnverifiedDownloadIsNeverHandedOver) {
    const QByteArray package = zipArchive({{"version.txt", "1.0.1+261010002"}});
    const struct {
        const char* what;
        std::optional<QString> checksum;
        int status;
        QString message;
    } cases[] = {
        {"tampered", QString(64, u'a'), 0, "File cập nhật tải về bị lỗi, vui lòng thử lại"},
        {"sha-512 mismatch", QString(128, u'b'), 0,
         "File cập nhật tải về bị lỗi, vui lòng thử lại"},
        {"no checksum", QString(), 0, "File cập nhật tải về bị lỗi, vui lòng thử lại"},
        {"server error", std::nullopt, 500, "Lỗi tải bản cập nhật (mã 500)"},
        {"not found", std::nullopt, 404, "Lỗi tải bản cập nhật (mã 404)"},
    };
    const auto before = snapshot(install.folder);
    for (const auto& c : cases) {
        devserver::UpdateOffer o = offer(package);
        o.checksum = c.checksum;
        server->offerUpdate(o);
        server->clearForcedRoutes();
        if (c.status) server->forceRoute({"updates/{file}", "GET", c.status, "broken"});
        const auto version = await(vm->checkForUpdate());
        ASSERT_TRUE(version) << c.what;
        EXPECT_FALSE(await(vm->downloadAndInstall(*version))) << c.what;
        EXPECT_EQ(vm->errorMessage(), c.message) << c.what;
        EXPECT_FALSE(vm->isDownloading());
        EXPECT_EQ(packagesOnDisk(), QStringList()) << c.what;
        EXPECT_EQ(quits, 0) << c.what;
        EXPECT_EQ(snapshot(install.folder), before) << c.what;
    }
}

TEST_F(UpdateTest, ProgressIsPublishedOncePerPercent) {
    server->offerUpdate(offer(QByteArray(3'000'000, 'z')));
    const auto version = await(vm->checkForUpdate());
    ASSERT_TRUE(version);
    QList<double> seen;
    QObject::connect(vm.get(), &UpdateVM::stateChanged, [&] {
        if (seen.isEmpty() || seen.last() != vm->downloadProgress())
            seen.append(vm->downloadProgress());
    });
    int publications = 0;
    QObject::connect(vm.get(), &UpdateVM::stateChanged, [&] { ++publications; });
    // Not a ZIP of ours, but verified: the hand-over starts the updater, which refuses it.
    EXPECT_TRUE(await(vm->downloadAndInstall(*version)));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(seen.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(publications, 101 + 1);
    EXPECT_TRUE(
        QFileInfo::exists(UpdateFiles::folderIn(temp.path()) + "/" + DesktopUpdater::kUpdaterName));
}

// The whole path with real processes: a stand-in client in a temporary installation finds the
// offer, downloads and verifies it, hands over to the real updater and ends; the updater waits
// for it, replaces the installation and starts the client again, which reports its version.
class InstalledUpdateTest : public UpdateTest {
protected:
    QStringList runClient() {
        const QString exe = install.folder + "/korvichat-client";
        QFile::copy(STAND_IN_EXE, exe);
        qputenv("KORVI_UPDATE_REPORT", reportPath.toUtf8());
        qputenv("KORVI_UPDATE_SERVER", server->url().toString().toUtf8());
        qputenv("KORVI_UPDATE_TEMP", clientTemp.path().toUtf8());
        // Detached, so that nothing here holds on to the ended process.
        EXPECT_TRUE(QProcess::startDetached(exe, {}, install.folder));
        waitUntil([&] { return lines().size() >= 2; }, 60'000);
        return lines();
    }
    QStringList lines() const {
        return QString::fromUtf8(fileBytes(reportPath)).split(u'\n', Qt::SkipEmptyParts);
    }
    QByteArray newClient() const { return fileBytes(STAND_IN_EXE); }

    QTemporaryDir clientTemp;
    QString reportPath = temp.filePath("report.txt");
};

TEST_F(InstalledUpdateTest, TheNewVersionReplacesTheOldAndStarts) {
    server->offerUpdate(offer(zipArchive({{"korvichat-client", newClient(), true, 0100755},
                                          {"version.txt", "1.0.1+261010002"},
                                          {"resources/new.txt", "added"}})));
    EXPECT_EQ(runClient(), (QStringList{"started 1.0.0+261010001", "started 1.0.1+261010002"}));
    EXPECT_EQ(fileBytes(install.folder + "/resources/new.txt"), "added");
    EXPECT_TRUE(QFileInfo::exists(install.folder + "/" + DesktopUpdater::kUpdaterName));
}

TEST_F(InstalledUpdateTest, ATamperedPackageIsRefusedAndTheOldVersionKeepsRunning) {
    devserver::UpdateOffer o = offer(zipArchive({{"version.txt", "1.0.1+261010002"}}));
    o.checksum = QString::fromLatin1(
        QCryptographicHash::hash("another package", QCryptographicHash::Sha256).toHex());
    server->offerUpdate(o);
    QFile::copy(STAND_IN_EXE, install.folder + "/korvichat-client");
    const auto before = snapshot(install.folder);
    EXPECT_EQ(runClient(), (QStringList{"started 1.0.0+261010001",
                                        "failed File cập nhật tải về bị lỗi, vui lòng thử lại"}));
    EXPECT_EQ(snapshot(install.folder), before);
}

TEST_F(InstalledUpdateTest, AnArchiveReachingOutsideChangesNothing) {
    server->offerUpdate(
        offer(zipArchive({{"version.txt", "1.0.1+261010002"}, {"../escaped.txt", "outside"}})));
    QFile::copy(STAND_IN_EXE, install.folder + "/korvichat-client");
    const auto before = snapshot(install.folder);
    // The updater refuses the package and starts the installed version again.
    EXPECT_EQ(runClient(), (QStringList{"started 1.0.0+261010001", "started 1.0.0+261010001"}));
    EXPECT_EQ(snapshot(install.folder), before);
    EXPECT_FALSE(QFileInfo::exists(install.root.filePath("escaped.txt")));
}

}  // namespace
