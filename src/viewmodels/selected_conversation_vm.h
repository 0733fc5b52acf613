#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The conversation open in the desktop layout; none at first.
class SelectedConversationVM : public QObject {
    Q_OBJECT
    // "" while none is selected.
    Q_PROPERTY(QString conversationId READ conversationIdText WRITE set RESET clear NOTIFY
                   conversationIdChanged)

public:
    using QObject::QObject;

    std::optional<QString> conversationId() const { return m_id; }
    // An empty id selects none.
    Q_INVOKABLE void set(const QString& conversationId);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void conversationIdChanged();

private:
    QString conversationIdText() const { return m_id.value_or(QString()); }

    std::optional<QString> m_id;
};
