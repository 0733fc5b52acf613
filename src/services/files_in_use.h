#pragma once

#include <QSet>
#include <QString>

// Which files of the temporary folder must not be deleted because someone still needs them.
// A file is in use when
// - a part of the client holds it here (a recording waiting to be sent, a package waiting to be
//   handed to the updater: files known by path but not kept open),
// - this process has it open (Linux: a descriptor in /proc/self/fd, which also covers what the
//   media player or a running download holds), or
// - on Windows, it cannot be opened without sharing (another process has it open, for example the
//   updater running from its copied program).
// Safe to use from any thread: the cleaner asks from its worker.
namespace FilesInUse {

// Marks a file as in use until the hold is destroyed; holds on one path nest.
class Hold {
public:
    explicit Hold(QString path);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&&) = delete;

private:
    QString m_path;
};

// The absolute, cleaned paths this process holds open; empty where the system does not tell.
QSet<QString> openByThisProcess();

// `openNow` is openByThisProcess(), taken once for a whole pass over a folder.
bool isInUse(const QString& path, const QSet<QString>& openNow);

}  // namespace FilesInUse
