#pragma once

#include <QObject>
#include <QStringList>
#include <optional>

// One piece of content another application shared into the client: a text, files, or both.
struct SharedContent {
    QString text;
    QStringList filePaths;
    bool operator==(const SharedContent&) const = default;
};

// Holds content shared into the client by another application until a screen takes it. The
// desktop client has no share target, so nothing fills it and its state stays nothing; it is
// made at start so that a share target added later has its holder ready.
class PendingShareVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY stateChanged)

public:
    explicit PendingShareVM(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<SharedContent>& state() const { return m_state; }
    bool hasContent() const { return m_state.has_value(); }

Q_SIGNALS:
    void stateChanged();

private:
    std::optional<SharedContent> m_state;
};
