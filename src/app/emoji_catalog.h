#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include "viewmodels/record_list_model.h"

class AppSession;
class Preferences;
class QQmlEngine;
class QJSEngine;

// The emoji picker's shared parts: its categories, the chosen skin tone, the recently used
// emojis (kept per signed-in user in the preferences) and the composer's shortcodes.
class EmojiCatalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{key, icon}], the recent category first.
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    // 0: no tone, 1..5: light to dark.
    Q_PROPERTY(int skinTone READ skinTone WRITE setSkinTone NOTIFY skinToneChanged)
    // Newest first.
    Q_PROPERTY(QStringList recents READ recents NOTIFY recentsChanged)

public:
    static constexpr int kMaxRecents = 28;
    static inline const QString kRecentsKey = QStringLiteral("recentEmojis");

    // Both may be null (recents then live in memory only).
    EmojiCatalog(Preferences* preferences, AppSession* session, QObject* parent = nullptr);
    static EmojiCatalog* create(QQmlEngine*, QJSEngine*);

    QVariantList categories() const;
    int skinTone() const { return m_skinTone; }
    void setSkinTone(int tone);
    QStringList recents() const { return m_recents; }

    // Puts the emoji first among the recents.
    Q_INVOKABLE void addRecent(const QString& emoji);
    // {text, cursor} after a typed shortcode was replaced, or null.
    Q_INVOKABLE QVariant replaceEmojiShortcode(const QString& text, int cursor,
                                               bool composing) const;

Q_SIGNALS:
    void skinToneChanged();
    void recentsChanged();

private:
    QString recentsKey() const;
    void loadRecents();

    Preferences* m_preferences;
    QPointer<AppSession> m_session;
    QString m_loadedFor;
    int m_skinTone = 0;
    QStringList m_recents;
};

struct EmojiRow {
    QString key;    // the emoji without tone (the recents' own text)
    QString emoji;  // as shown, in the chosen tone
    QString name;
    bool toneable = false;
    friend bool operator==(const EmojiRow&, const EmojiRow&) = default;
};

// The emojis of one category, or of a search by English name, in the chosen skin tone.
class EmojiGridModel : public RecordListModel<EmojiRow> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    // A non-blank query searches every category.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int skinTone READ skinTone WRITE setSkinTone NOTIFY skinToneChanged)
    // What the "recent" category shows.
    Q_PROPERTY(QStringList recents READ recents WRITE setRecents NOTIFY recentsChanged)

public:
    enum Role { EmojiRole = Qt::UserRole + 1, NameRole, ToneableRole };

    explicit EmojiGridModel(QObject* parent = nullptr);

    QString category() const { return m_category; }
    void setCategory(const QString& category);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    int skinTone() const { return m_skinTone; }
    void setSkinTone(int tone);
    QStringList recents() const { return m_recents; }
    void setRecents(const QStringList& recents);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void categoryChanged();
    void queryChanged();
    void skinToneChanged();
    void recentsChanged();

protected:
    QString keyOf(const EmojiRow& row) const override { return row.key; }

private:
    void refresh();

    QString m_category = QStringLiteral("recent");
    QString m_query;
    int m_skinTone = 0;
    QStringList m_recents;
};
