#include "package_install.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include "test_support.h"
#include "zip_writer.h"

namespace {

using korvi::test::writeFile;
using korvi::test::zipArchive;
using korvi::test::ZipFileEntry;

TEST(PackageInstall, EntryNamesThatLeaveTheFolderAreRefused) {
    for (const char* name : {"client", "lib/plugin.so", "docs/", "a/b/c.txt", "ký tự.txt"})
        EXPECT_TRUE(isSafeEntryName(QString::fromUtf8(name))) << name;
    for (const char* name :
         {"", "/", "../client", "a/../../client", "lib/..", "/etc/passwd", "C:/Windows/x",
          "C:client", "..\\client", "a\\..\\..\\b", "a//b", "./client", "a/./b", "\x01name"})
        EXPECT_FALSE(isSafeEntryName(QString::fromUtf8(name))) << name;
}

// The installation as a map of relative path to content.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files.insert(QDir(folder).relativeFilePath(path), f.readAll());
    }
    return files;
}

class PackageInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(root.path()).mkpath("korvichat/lib"));
        install = root.filePath("korvichat");
        ASSERT_TRUE(writeFile(install + "/client", "old client"));
        ASSERT_TRUE(writeFile(install + "/version.txt", "1.0.0+261010001"));
        ASSERT_TRUE(writeFile(install + "/lib/plugin.so", "old plugin"));
        before = snapshot(install);
    }
    InstallResult installArchive(const QList<ZipFileEntry>& entries) {
        const QString zip = root.filePath("package.zip");
        EXPECT_TRUE(writeFile(zip, zipArchive(entries)));
        return installPackage(zip, install);
    }
    // Nothing is left beside the installation either.
    QStringList besideInstall() const {
        return QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root;
    QString install;
    QMap<QString, QByteArray> before;
};

TEST_F(PackageInstallTest, AGoodPackageReplacesAndAddsFiles) {
    const InstallResult r = installArchive({
        {"client", "new client", true, 0100755},
        {"version.txt", "1.0.1+261010002", false},
        {"lib/", {}, false, 040755},
        {"lib/extra.so", QByteArray(200'000, 'x')},
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto after = snapshot(install);
    EXPECT_EQ(after.value("client"), "new client");
    EXPECT_EQ(after.value("version.txt"), "1.0.1+261010002");
    EXPECT_EQ(after.value("lib/plugin.so"), "old plugin");  // kept: not in the package
    EXPECT_EQ(after.value("lib/extra.so").size(), 200'000);
    EXPECT_TRUE(QFileInfo(install + "/client").isExecutable());
    EXPECT_EQ(besideInstall(), QStringList{"korvichat"} + QStringList{"package.zip"});
}

// Every hostile or damaged package is refused whole: the good entries before the bad one are not
// installed either, and no staging is left behind.
TEST_F(PackageInstallTest, AHostileOrDamagedPackageChangesNothing) {
    const ZipFileEntry good{"client", "new client"};
    const struct Case {
        const char* what;
        QList<ZipFileEntry> entries;
    } cases[] = {
        {"parent folder", {good, {"../escaped", "x"}}},
        {"nested parent", {good, {"lib/../../escaped", "x"}}},
        {"absolute path", {good, {"/tmp/escaped", "x"}}},
        {"drive", {good, {"C:/escaped", "x"}}},
        {"backslashes", {good, {"..\\escaped", "x"}}},
        {"link out", {good, {"lib/link", "../../outside", false, 0120777}}},
        {"wrong crc", {good, {"version.txt", "1.0.1", true, 0100644, true}}},
        {"stored crc", {good, {"version.txt", "1.0.1", false, 0100644, true}}},
        {"repeated entry", {good, good}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        const InstallResult r = installArchive(c.entries);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(snapshot(install), before) << c.what;
        EXPECT_FALSE(QFileInfo::exists(root.filePath("escaped"))) << c.what;
        EXPECT_EQ(besideInstall(), QStringList{"korvichat"} + QStringList{"package.zip"}) << c.what;
    }
}

TEST_F(PackageInstallTest, TruncatedOrForeignFilesAreRefused) {
    const QByteArray archive = zipArchive({{"client", QByteArray(50'000, 'y')}});
    const QString zip = root.filePath("package.zip");
    for (const QByteArray& bytes :
         {archive.left(archive.size() / 2), archive.left(archive.size() - 1), QByteArray("PK"),
          QByteArray(1000, '\0'), QByteArray("not a zip at all, just text")}) {
        ASSERT_TRUE(writeFile(zip, bytes));
        EXPECT_FALSE(installPackage(zip, install).ok) << bytes.size();
        EXPECT_EQ(snapshot(install), before);
    }
    EXPECT_FALSE(installPackage(root.filePath("missing.zip"), install).ok);
}

}  // namespace
