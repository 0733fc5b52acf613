// Checks on local files: the checksum of a downloaded package, the start of a text file, the
// name of a pasted picture.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryDir>

#include "services/upload_source.h"
#include "test_support.h"
#include "utils/checksum.h"
#include "utils/text_preview.h"

using korvi::test::await;

namespace {

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

}  // namespace

TEST(Checksum, ComparesTheDigestChosenByTheExpectedLength) {
    QTemporaryDir dir;
    const QByteArray bytes = QByteArray("gói cập nhật ").repeated(100000);
    const QString path = write(dir, QStringLiteral("update.bin"), bytes);
    const QString sha256 =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const QString sha512 =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha512).toHex());

    EXPECT_TRUE(await(matchesChecksum(path, QStringLiteral("  ") + sha256.toUpper() + "\n")));
    EXPECT_TRUE(await(matchesChecksum(path, sha512)));
    QString wrong = sha256;
    wrong[10] = wrong[10] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_FALSE(await(matchesChecksum(path, wrong)));
    // A SHA-256 text given where SHA-512 is chosen (wrong length) never matches.
    EXPECT_FALSE(await(matchesChecksum(path, sha256.left(63))));

    // Nothing expected: true without even opening the file.
    EXPECT_TRUE(
        await(matchesChecksum(dir.filePath(QStringLiteral("missing")), QStringLiteral(" "))));
    EXPECT_THROW(await(matchesChecksum(dir.filePath(QStringLiteral("missing")), sha256)),
                 std::runtime_error);
}

TEST(TextPreview, ReadsAtMostOneMebibyteDroppingTheMarkAndReplacingBrokenBytes) {
    QTemporaryDir dir;
    const QByteArray line = "2024-01-31 15:45:01 Đã kết nối\n";
    QByteArray log = "\xEF\xBB\xBF" + line.repeated(3 * 1024 * 1024 / line.size() + 1);
    const QString big = write(dir, QStringLiteral("server.log"), log);
    const TextPreview preview = TextPreview::read(big);
    EXPECT_TRUE(preview.truncated);
    EXPECT_TRUE(preview.text.startsWith(QString::fromUtf8(line)));
    EXPECT_LE(preview.text.toUtf8().size(), TextPreview::kLimit + 3);

    const QString small = write(dir, QStringLiteral("a.txt"), "ok \xC3\x28 xong");
    const TextPreview broken = TextPreview::read(small);
    EXPECT_FALSE(broken.truncated);
    EXPECT_EQ(broken.text, QString::fromUtf8("ok \uFFFD( xong"));

    EXPECT_THROW(TextPreview::read(dir.filePath(QStringLiteral("missing"))), std::runtime_error);
}

TEST(UploadSource, PastedPicturesAreNamedAfterTheLocalTime) {
    const QDateTime at(QDate(2024, 1, 31), QTime(15, 45, 1));
    EXPECT_EQ(UploadSource::pastedName(QStringLiteral("png"), at),
              QStringLiteral("image_20240131_154501.png"));
}
