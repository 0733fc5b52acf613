#include "viewmodels/drafts_vm.h"

#include "platform/preferences.h"

DraftsVM::DraftsVM(const QString& userId, Preferences& preferences, QObject* parent)
    : QObject(parent),
      m_preferences(preferences),
      m_prefix(QStringLiteral("draft.") + userId + u'.') {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSaveDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &DraftsVM::flush);
}

DraftsVM::~DraftsVM() {
    flush();
}

void DraftsVM::load() {
    QHash<QString, QString> loaded;
    for (const QString& key : m_preferences.keysWithPrefix(m_prefix)) {
        const QString text = m_preferences.value(key).value_or(QString());
        if (!text.isEmpty()) loaded.insert(key.mid(m_prefix.size()), text);
    }
    // Changes made before the load finished are newer than what was stored.
    for (auto it = m_pendingWrites.cbegin(); it != m_pendingWrites.cend(); ++it) {
        if (it.value()) {
            loaded.insert(it.key(), *it.value());
        } else {
            loaded.remove(it.key());
        }
    }
    m_drafts = loaded;
    Q_EMIT draftsChanged();
}

void DraftsVM::set(const QString& conversationId, const QString& text) {
    const QString value = text.trimmed().isEmpty() ? QString() : text;
    if (m_drafts.value(conversationId) == value) return;
    if (value.isEmpty()) {
        m_drafts.remove(conversationId);
        m_pendingWrites.insert(conversationId, std::nullopt);
    } else {
        m_drafts.insert(conversationId, value);
        m_pendingWrites.insert(conversationId, value);
    }
    Q_EMIT draftsChanged();
    m_timer.start();
}

void DraftsVM::flush() {
    m_timer.stop();
    if (m_pendingWrites.isEmpty()) return;
    const auto writes = std::exchange(m_pendingWrites, {});
    for (auto it = writes.cbegin(); it != writes.cend(); ++it) {
        if (it.value()) {
            m_preferences.setValue(m_prefix + it.key(), *it.value());
        } else {
            m_preferences.remove(m_prefix + it.key());
        }
    }
    m_preferences.sync();
}
