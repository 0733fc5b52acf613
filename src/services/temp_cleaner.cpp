#include "services/temp_cleaner.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <stdexcept>

#include "services/files_in_use.h"
#include "utils/log_categories.h"

namespace {

// An attachment folder, an update package or an update folder: kept or deleted as a whole.
struct Entry {
    QString path;
    bool folder = false;
    qint64 size = 0;
    QDateTime lastUse;
};

const QDateTime& noFileTime() {
    static const QDateTime time(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    return time;
}

class Pass {
public:
    Pass(QString root, QDateTime now)
        : m_root(std::move(root)), m_now(std::move(now)), m_open(FilesInUse::openByThisProcess()) {}

    QStringList run() {
        const QDir root(m_root);
        trimAttachments(root.filePath(QStringLiteral("attachments")));
        trimUpdates(root.filePath(QStringLiteral("updates")));
        dropOldRecordings();
        return m_deleted;
    }

private:
    static QFileInfoList entriesOf(const QString& folder) {
        const QDir dir(folder);
        if (!dir.exists()) return {};
        if (!dir.isReadable()) throw std::runtime_error("cannot list the temporary folder");
        return dir.entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    }

    // Links count as files: the cleaner never follows one out of its folder.
    static bool isFolder(const QFileInfo& info) { return info.isDir() && !info.isSymLink(); }

    Entry measure(const QFileInfo& info) const {
        Entry entry{info.absoluteFilePath(), isFolder(info), 0, noFileTime()};
        if (!entry.folder) {
            entry.size = info.isSymLink() ? 0 : info.size();
            entry.lastUse = info.lastModified();
            return entry;
        }
        bool any = false;
        QDirIterator files(entry.path, QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            entry.size += file.isSymLink() ? 0 : file.size();
            const QDateTime modified = file.lastModified();
            if (!any || modified > entry.lastUse) entry.lastUse = modified;
            any = true;
        }
        return entry;
    }

    bool inUse(const Entry& entry) const {
        if (!entry.folder) return FilesInUse::isInUse(entry.path, m_open);
        QDirIterator files(entry.path, QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            if (FilesInUse::isInUse(files.next(), m_open)) return true;
        return false;
    }

    // A deletion that fails is left for the next start.
    void remove(const Entry& entry) {
        if (inUse(entry)) return;
        const bool removed =
            entry.folder ? QDir(entry.path).removeRecursively() : QFile::remove(entry.path);
        if (removed) m_deleted.append(entry.path);
    }

    // Most recently used first; an entry goes when it is too old or when the running total
    // (the entries deleted included) passes the budget.
    void trimByAgeAndSize(QList<Entry> entries) {
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.lastUse > b.lastUse; });
        const QDateTime oldest = m_now.addSecs(-TempCleaner::kMaxAgeSeconds);
        qint64 total = 0;
        for (const Entry& entry : std::as_const(entries)) {
            total += entry.size;
            if (entry.lastUse < oldest || total > TempCleaner::kMaxCacheBytes) remove(entry);
        }
    }

    void trimAttachments(const QString& folder) {
        QList<Entry> folders;
        for (const QFileInfo& info : entriesOf(folder)) {
            if (isFolder(info))
                folders.append(measure(info));
            else
                remove(measure(info));
        }
        trimByAgeAndSize(std::move(folders));
    }

    void trimUpdates(const QString& folder) {
        QList<Entry> entries;
        for (const QFileInfo& info : entriesOf(folder)) entries.append(measure(info));
        trimByAgeAndSize(std::move(entries));
    }

    void dropOldRecordings() {
        const QDateTime oldest = m_now.addSecs(-TempCleaner::kVoiceMaxAgeSeconds);
        for (const QFileInfo& info : entriesOf(m_root)) {
            if (isFolder(info) || !TempCleaner::isVoiceRecordingName(info.fileName())) continue;
            if (info.lastModified() < oldest) remove(measure(info));
        }
    }

    QString m_root;
    QDateTime m_now;
    QSet<QString> m_open;
    QStringList m_deleted;
};

}  // namespace

bool TempCleaner::isVoiceRecordingName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^voice_\\d+\\.(m4a|webm)$"));
    return pattern.match(name).hasMatch();
}

QStringList TempCleaner::clean(const QString& root, const QDateTime& now) {
    return Pass(root, now).run();
}

QCoro::Task<QStringList> TempCleaner::run(QDateTime now) const {
    struct Outcome {
        QStringList deleted;
        QString error;
    };
    auto pass = QtConcurrent::run([root = m_root, now] {
        try {
            return Outcome{clean(root, now), {}};
        } catch (const std::exception& e) {
            return Outcome{{}, QString::fromUtf8(e.what())};
        }
    });
    const Outcome outcome = co_await std::move(pass);
    if (!outcome.error.isEmpty())
        qCWarning(lcTempCleaner) << "Clean temp files error" << outcome.error;
    co_return outcome.deleted;
}
