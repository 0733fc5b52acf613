#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Keeps the client's temporary folder from growing without bound. Started at every launch
// without being waited for; the pass runs on a worker so a large cache never holds up a screen.
// - "attachments": stray files go; each attachment folder goes when its newest file is older than
//   kMaxAge or when, counted from the most recently used folder, the running total passes
//   kMaxCacheBytes (so every older folder goes too).
// - "updates" (updateDownloadDirectory): the same limits, each package or folder counted alone.
// - Voice recordings directly in the folder go after kVoiceMaxAge.
// Nothing in use (FilesInUse) is ever deleted; a folder holding such a file stays whole.
class TempCleaner {
public:
    static constexpr qint64 kMaxAgeSeconds = 604'800;
    static constexpr qint64 kMaxCacheBytes = 524'288'000;
    static constexpr qint64 kVoiceMaxAgeSeconds = 86'400;

    // `root` is the temporary folder (appTempDirectory() in the client).
    explicit TempCleaner(QString root) : m_root(std::move(root)) {}

    // One pass on a worker; errors are logged, never thrown. Gives the paths deleted.
    QCoro::Task<QStringList> run(QDateTime now = QDateTime::currentDateTime()) const;

    // The pass itself, on the calling thread.
    static QStringList clean(const QString& root, const QDateTime& now);

    // Whether a name is one of a voice recording waiting to be sent.
    static bool isVoiceRecordingName(const QString& name);

private:
    QString m_root;
};
