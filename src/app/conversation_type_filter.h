#pragma once

#include <QtQml/qqmlregistration.h>

#include <QSortFilterProxyModel>

// The rows of one conversation type (direct or group) of a conversation list model, passed on
// row by row so the views keep their place.
class ConversationTypeFilter : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ConversationTypeFilter(QObject* parent = nullptr);

    int type() const { return m_type; }
    void setType(int type);
    int count() const { return rowCount(); }

Q_SIGNALS:
    void typeChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_type = -1;
};
