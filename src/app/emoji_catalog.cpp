#include "app/emoji_catalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QVariantMap>

#include "app/app_context.h"
#include "platform/preferences.h"
#include "services/session.h"
#include "utils/emoji_data.h"
#include "utils/emoji_shortcodes.h"

namespace {

const QString kRecent = QStringLiteral("recent");

}  // namespace

EmojiCatalog::EmojiCatalog(Preferences* preferences, AppSession* session, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_session(session) {
    loadRecents();
    // Another user signs in: show theirs.
    if (session) connect(session, &AppSession::changed, this, &EmojiCatalog::loadRecents);
}

EmojiCatalog* EmojiCatalog::create(QQmlEngine*, QJSEngine*) {
    AppContext* context = AppContext::instance();
    return context ? new EmojiCatalog(&context->preferences(), context->session())
                   : new EmojiCatalog(nullptr, nullptr);
}

QVariantList EmojiCatalog::categories() const {
    QVariantList out;
    QStringList keys{kRecent};
    keys << EmojiSet::categoryKeys();
    for (const QString& key : keys)
        out.append(QVariantMap{{QStringLiteral("key"), key},
                               {QStringLiteral("icon"), QStringLiteral("emoji_") + key}});
    return out;
}

void EmojiCatalog::setSkinTone(int tone) {
    tone = std::clamp(tone, 0, 5);
    if (tone == m_skinTone) return;
    m_skinTone = tone;
    Q_EMIT skinToneChanged();
}

QString EmojiCatalog::recentsKey() const {
    const QString user = m_session ? m_session->userId() : QString();
    return user.isEmpty() ? kRecentsKey : kRecentsKey + QLatin1Char('.') + user;
}

void EmojiCatalog::loadRecents() {
    const QString key = recentsKey();
    if (key == m_loadedFor) return;
    m_loadedFor = key;
    QStringList recents;
    if (m_preferences) {
        const QJsonArray stored =
            QJsonDocument::fromJson(m_preferences->value(key).value_or(QString()).toUtf8()).array();
        for (const QJsonValue& v : stored) {
            if (v.isString() && !v.toString().isEmpty() && recents.size() < kMaxRecents)
                recents << v.toString();
        }
    }
    recents.removeDuplicates();
    if (recents == m_recents) return;
    m_recents = recents;
    Q_EMIT recentsChanged();
}

void EmojiCatalog::addRecent(const QString& emoji) {
    if (emoji.isEmpty()) return;
    loadRecents();
    QStringList next = m_recents;
    next.removeAll(emoji);
    next.prepend(emoji);
    while (next.size() > kMaxRecents) next.removeLast();
    if (next == m_recents) return;
    m_recents = next;
    if (m_preferences)
        m_preferences->setValue(
            m_loadedFor, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(m_recents))
                                               .toJson(QJsonDocument::Compact)));
    Q_EMIT recentsChanged();
}

QVariant EmojiCatalog::replaceEmojiShortcode(const QString& text, int cursor,
                                             bool composing) const {
    const auto out = ::replaceEmojiShortcode(text, cursor, composing);
    if (!out) return {};
    return QVariantMap{{QStringLiteral("text"), out->text},
                       {QStringLiteral("cursor"), out->cursor}};
}

EmojiGridModel::EmojiGridModel(QObject* parent) : RecordListModel<EmojiRow>(parent) {}

void EmojiGridModel::setCategory(const QString& category) {
    if (category == m_category) return;
    m_category = category;
    refresh();
    Q_EMIT categoryChanged();
}

void EmojiGridModel::setQuery(const QString& query) {
    if (query == m_query) return;
    m_query = query;
    refresh();
    Q_EMIT queryChanged();
}

void EmojiGridModel::setSkinTone(int tone) {
    if (tone == m_skinTone) return;
    m_skinTone = tone;
    refresh();
    Q_EMIT skinToneChanged();
}

void EmojiGridModel::setRecents(const QStringList& recents) {
    if (recents == m_recents) return;
    m_recents = recents;
    if (m_category == kRecent) refresh();
    Q_EMIT recentsChanged();
}

void EmojiGridModel::refresh() {
    const EmojiSet& set = EmojiSet::standard();
    QList<EmojiRow> rows;
    const auto add = [&](const EmojiEntry& e) {
        rows.append(EmojiRow{e.emoji, e.withTone(m_skinTone), e.name, e.hasTones()});
    };
    if (!m_query.trimmed().isEmpty()) {
        for (const EmojiEntry& e : set.search(m_query)) add(e);
    } else if (m_category == kRecent) {
        // Recents keep the tone they were picked in.
        QSet<QString> seen;
        for (const QString& emoji : m_recents) {
            if (rows.size() >= EmojiCatalog::kMaxRecents) break;
            if (emoji.isEmpty() || seen.contains(emoji)) continue;
            seen.insert(emoji);
            const EmojiEntry* e = set.find(emoji);
            rows.append(EmojiRow{emoji, emoji, e ? e->name : QString(), false});
        }
    } else {
        for (const EmojiEntry& e : set.category(m_category)) add(e);
    }
    setRows(rows);
}

QVariant EmojiGridModel::data(const QModelIndex& index, int role) const {
    const EmojiRow* row = rowAt(index.row());
    if (!row || index.parent().isValid()) return {};
    switch (role) {
        case EmojiRole:
        case Qt::DisplayRole:
            return row->emoji;
        case NameRole:
            return row->name;
        case ToneableRole:
            return row->toneable;
        default:
            return {};
    }
}

QHash<int, QByteArray> EmojiGridModel::roleNames() const {
    return {{EmojiRole, "emoji"}, {NameRole, "name"}, {ToneableRole, "toneable"}};
}
