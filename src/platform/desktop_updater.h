#pragma once

#include <QString>
#include <functional>

struct AppVersion;

// Whether this installation can replace itself, and the hand-over to the updater program that
// does it. Only an installed copy updates itself: its folder is named "korvichat" and holds the
// installation marker and the updater next to the executable.
class DesktopUpdater {
public:
    static inline const QString kUpdaterName = QStringLiteral("KorviChatUpdater.exe");
    static inline const QString kMarkerName = QStringLiteral("version.txt");
    static inline const QString kFolderName = QStringLiteral("korvichat");

    struct Setup {
        QString installFolder;   // the running executable's folder
        QString executableName;  // the running executable's file name
        QString tempFolder;      // where the updater runs from
        qint64 processId = 0;    // the process the updater waits for
        // Ends this process once the updater runs; tests record the call instead.
        std::function<void()> quit;
    };

    explicit DesktopUpdater(Setup setup);
    // The running program's own installation.
    static Setup currentProcess(const QString& tempFolder);

    bool isAvailable() const;
    // Copies the updater out of the installation, starts it for the package and ends this
    // process. Answers only when the updater could not be started (false).
    bool installAndRestart(const QString& package, const AppVersion& version);

    const Setup& setup() const { return m_setup; }

private:
    Setup m_setup;
};
