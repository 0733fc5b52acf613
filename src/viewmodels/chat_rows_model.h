#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QPointer>

// The rows of the chat list, newest first, over a model of messages in time order: row 0 is the
// newest message, so a bottom-to-top list opens on it and keeps its place when older pages are
// put in front. Every change of the source reaches views as the same kind of change (never a
// reset), plus the `startsDay` role: whether a date separator stands above the message.
class ChatRowsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ChatRowsModel(QObject* parent = nullptr);

    QAbstractItemModel* source() const { return m_source; }
    void setSource(QAbstractItemModel* source);
    int count() const { return rowCount(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first loaded message, or one sent on another local day than the message before it.
    static bool startsDay(const QDateTime& sentAt, const QDateTime& previous);
    static constexpr int kStartsDayRole = Qt::UserRole + 1000;  // above the source's roles

Q_SIGNALS:
    void sourceChanged();
    void countChanged();

private:
    int toSource(int row) const { return m_sourceCount - 1 - row; }
    QDateTime sentAtOfSource(int sourceRow) const;
    // The separator of the message at `sourceRow` may have changed: its predecessor did.
    void refreshStartsDay(int sourceRow);
    void connectSource();

    QPointer<QAbstractItemModel> m_source;
    int m_sourceCount = 0;  // the source's row count as this model last reported it
    int m_sentAtRole = -1;
    QList<QMetaObject::Connection> m_connections;
};
