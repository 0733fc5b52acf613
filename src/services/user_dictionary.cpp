#include "services/user_dictionary.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "utils/log_categories.h"

namespace {

QString normalWord(const QString& word) {
    const QString w = word.trimmed().normalized(QString::NormalizationForm_C);
    if (w.isEmpty() || w.size() > UserDictionary::kMaxWordLength) return {};
    for (QChar c : w) {
        if (c.isSpace() || c.category() == QChar::Other_Control) return {};
    }
    return w;
}

QStringList readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return UserDictionary::parse(file.read(UserDictionary::kMaxFileBytes));
}

}  // namespace

UserDictionary::UserDictionary(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {
    m_io.setMaxThreadCount(1);
}

UserDictionary::~UserDictionary() {
    m_io.waitForDone();
}

QString UserDictionary::fileFor(const QString& folder, const QString& userId) {
    const QByteArray hash =
        QCryptographicHash::hash(userId.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QDir(folder).filePath(QStringLiteral("dictionaries/") + QString::fromLatin1(hash) +
                                 QStringLiteral(".txt"));
}

QStringList UserDictionary::parse(const QByteArray& content) {
    QStringList out;
    for (const QString& line : QString::fromUtf8(content).split(u'\n')) {
        const QString w = normalWord(line);
        if (!w.isEmpty() && !out.contains(w)) out.append(w);
    }
    return out;
}

void UserDictionary::setUser(const QString& userId) {
    if (userId == m_userId) return;
    m_userId = userId;
    m_words.clear();
    const int generation = ++m_generation;
    Q_EMIT changed();
    if (userId.isEmpty() || m_folder.isEmpty()) return;
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // Another user signed in meanwhile: that user's read is on its way.
        if (generation != m_generation) return;
        const qsizetype before = m_words.size();
        for (const QString& w : watcher->result()) m_words.insert(w);
        if (m_words.size() != before) Q_EMIT changed();
    });
    watcher->setFuture(QtConcurrent::run(&m_io, readFile, fileFor(m_folder, userId)));
}

bool UserDictionary::contains(const QString& word) const {
    if (m_words.isEmpty()) return false;
    return m_words.contains(word) || m_words.contains(word.toLower());
}

bool UserDictionary::add(const QString& word) {
    const QString w = normalWord(word);
    if (w.isEmpty() || m_userId.isEmpty()) return false;
    if (m_words.contains(w)) return true;
    m_words.insert(w);
    Q_EMIT changed();
    save();
    return true;
}

QStringList UserDictionary::words() const {
    QStringList out(m_words.begin(), m_words.end());
    std::sort(out.begin(), out.end());
    return out;
}

void UserDictionary::save() {
    if (m_folder.isEmpty()) return;
    const QString path = fileFor(m_folder, m_userId);
    const QByteArray content = words().join(u'\n').toUtf8() + '\n';
    // Not awaited: the pool runs one job at a time, and the destructor waits for it.
    (void)QtConcurrent::run(&m_io, [path, content] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
            !file.commit())
            qCWarning(lcSpelling) << "Could not save the user dictionary";
    });
}

void UserDictionary::waitForDisk() {
    m_io.waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
