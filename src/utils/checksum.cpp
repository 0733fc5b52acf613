#include "utils/checksum.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace {

constexpr qint64 kReadBlock = 1024 * 1024;

}  // namespace

bool matchesChecksumNow(const QString& path, const QString& expected) {
    const QString want = expected.trimmed().toLower();
    if (want.isEmpty()) return true;
    QCryptographicHash hash(want.size() == 64 ? QCryptographicHash::Sha256
                                              : QCryptographicHash::Sha512);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    while (!file.atEnd()) {
        const QByteArray block = file.read(kReadBlock);
        if (block.isEmpty() && file.error() != QFileDevice::NoError)
            throw std::runtime_error("cannot read " + path.toStdString());
        hash.addData(block);
    }
    return QString::fromLatin1(hash.result().toHex()) == want;
}

QCoro::Task<bool> matchesChecksum(QString path, QString expected) {
    if (expected.trimmed().isEmpty()) co_return true;
    // The future carries the error back as a QUnhandledException; keep the reason readable.
    QFuture<std::pair<bool, QString>> work =
        QtConcurrent::run([path, expected]() -> std::pair<bool, QString> {
            try {
                return {matchesChecksumNow(path, expected), QString()};
            } catch (const std::exception& e) {
                return {false, QString::fromStdString(e.what())};
            }
        });
    const std::pair<bool, QString> outcome = co_await work;
    if (!outcome.second.isEmpty()) throw std::runtime_error(outcome.second.toStdString());
    co_return outcome.first;
}
