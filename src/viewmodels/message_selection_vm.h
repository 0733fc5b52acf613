#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The multi-selection of messages in one chat (or of items in the personal storage area): the
// selected ids in the order they were selected, at most the chat settings' selection limit, and
// the anchor that shift-click ranges start from.
class MessageSelectionVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int count READ count NOTIFY selectionChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY selectionChanged)
    Q_PROPERTY(QString anchorId READ anchorIdText NOTIFY selectionChanged)

public:
    using LimitSource = std::function<int()>;

    // `limit` gives the current selection limit each time it is needed.
    explicit MessageSelectionVM(LimitSource limit, QObject* parent = nullptr);

    QStringList selectedIds() const { return m_ids; }
    int count() const { return int(m_ids.size()); }
    bool isActive() const { return !m_ids.isEmpty(); }
    std::optional<QString> anchorId() const { return m_anchor; }
    Q_INVOKABLE bool isSelected(const QString& id) const { return m_set.contains(id); }

    // Selection = {id}.
    Q_INVOKABLE void start(const QString& id);
    // Removes a selected id, or adds one while under the limit; true when something changed.
    Q_INVOKABLE bool toggle(const QString& id);
    // Shift-click: selects from the anchor to `id` over the ids in display order; false when the
    // limit cut the range short.
    Q_INVOKABLE bool selectRange(const QStringList& orderedIds, const QString& id);
    // Adds what fits under the limit; true when every given id is now selected.
    Q_INVOKABLE bool selectAll(const QStringList& orderedIds);
    // Drops the selected ids that are no longer shown.
    Q_INVOKABLE void retain(const QStringList& ids);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void selectionChanged();

public:
    int limit() const;

private:
    bool add(const QString& id);
    QString anchorIdText() const { return m_anchor.value_or(QString()); }

    LimitSource m_limit;
    QStringList m_ids;
    QSet<QString> m_set;
    std::optional<QString> m_anchor;
};
