#include "app/spell_checker.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtConcurrent/QtConcurrentRun>
#include <hunspell.hxx>

#include "services/spell_words.h"
#include "utils/log_categories.h"

namespace {
SpellChecker* g_instance = nullptr;
constexpr int kMaxKnownWords = 20000;
}  // namespace

// One Hunspell dictionary with the converters of its own encoding.
struct SpellChecker::Dictionary {
    std::unique_ptr<Hunspell> hunspell;
    QStringEncoder encoder;
    QStringDecoder decoder;
};

struct SpellChecker::Loaded {
    std::unique_ptr<Dictionary> vi;
    std::unique_ptr<Dictionary> en;
};

SpellChecker::SpellChecker(QStringList dictionaryFolders, QString userFolder, QObject* parent)
    : QObject(parent), m_folders(std::move(dictionaryFolders)), m_user(std::move(userFolder)) {
    g_instance = this;
    connect(&m_user, &UserDictionary::changed, this, [this] {
        m_known.clear();
        Q_EMIT wordsChanged();
    });
}

void SpellChecker::load() {
    if (m_loadStarted) return;
    m_loadStarted = true;
    auto* watcher = new QFutureWatcher<std::shared_ptr<Loaded>>(this);
    connect(watcher, &QFutureWatcher<std::shared_ptr<Loaded>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        takeLoaded(watcher->result());
    });
    // The English dictionary takes a moment to read: never on the screen's thread.
    watcher->setFuture(QtConcurrent::run([folders = std::move(m_folders)] {
        auto loaded = std::make_shared<Loaded>();
        loaded->vi = open(folders, QStringLiteral("vi_VN"));
        if (loaded->vi) loaded->en = open(folders, QStringLiteral("en_US"));
        return loaded;
    }));
}

SpellChecker::~SpellChecker() {
    if (g_instance == this) g_instance = nullptr;
}

SpellChecker* SpellChecker::instance() {
    return g_instance;
}

QStringList SpellChecker::systemFolders() {
    const QString own = qEnvironmentVariable("KORVI_HUNSPELL_DIR");
    if (!own.isEmpty()) return {own};
#ifdef Q_OS_WIN
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/dictionaries")};
#else
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
            QStringLiteral("/usr/share/myspell/dicts")};
#endif
}

std::unique_ptr<SpellChecker::Dictionary> SpellChecker::open(const QStringList& folders,
                                                             const QString& name) {
    for (const QString& folder : folders) {
        const QString aff = QDir(folder).filePath(name + QStringLiteral(".aff"));
        const QString dic = QDir(folder).filePath(name + QStringLiteral(".dic"));
        if (!QFile::exists(aff) || !QFile::exists(dic)) continue;
        auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                                   QFile::encodeName(dic).constData());
        const QByteArray encoding = QByteArray(hunspell->get_dic_encoding()).trimmed();
        QStringEncoder encoder(encoding.constData());
        QStringDecoder decoder(encoding.constData());
        if (!encoder.isValid() || !decoder.isValid()) {
            qCWarning(lcSpelling) << "Dictionary" << name << "has an unknown encoding" << encoding;
            continue;
        }
        auto d = std::make_unique<Dictionary>();
        d->hunspell = std::move(hunspell);
        d->encoder = std::move(encoder);
        d->decoder = std::move(decoder);
        return d;
    }
    qCWarning(lcSpelling) << "Dictionary" << name << "not found in" << folders;
    return nullptr;
}

void SpellChecker::takeLoaded(std::shared_ptr<Loaded> loaded) {
    m_vi = std::move(loaded->vi);
    m_en = std::move(loaded->en);
    m_state = m_vi ? State::Ready : State::Missing;
    m_known.clear();
    Q_EMIT stateChanged();
    Q_EMIT wordsChanged();
}

bool SpellChecker::spell(const Dictionary& d, const QString& word) {
    // A word the dictionary's encoding cannot write is not in it.
    auto& encoder = const_cast<QStringEncoder&>(d.encoder);
    const QByteArray bytes = encoder.encode(word);
    if (encoder.hasError()) {
        encoder.resetState();
        return false;
    }
    return d.hunspell->spell(bytes.toStdString());
}

QStringList SpellChecker::suggest(const Dictionary& d, const QString& word) {
    auto& encoder = const_cast<QStringEncoder&>(d.encoder);
    const QByteArray bytes = encoder.encode(word);
    if (encoder.hasError()) {
        encoder.resetState();
        return {};
    }
    QStringList out;
    auto& decoder = const_cast<QStringDecoder&>(d.decoder);
    for (const std::string& s : d.hunspell->suggest(bytes.toStdString())) {
        const QString text = decoder.decode(QByteArrayView(s.data(), qsizetype(s.size())));
        if (!decoder.hasError()) out.append(text.normalized(QString::NormalizationForm_C));
        decoder.resetState();
    }
    return out;
}

bool SpellChecker::isCorrect(const QString& input) const {
    if (m_state != State::Ready) return true;
    const QString word = input.normalized(QString::NormalizationForm_C);
    if (m_user.contains(word)) return true;
    const auto known = m_known.constFind(word);
    if (known != m_known.constEnd()) return *known;
    bool ok = spell(*m_vi, word);
    if (!ok) {
        for (const QString& variant : toneVariants(word)) {
            if ((ok = spell(*m_vi, variant))) break;
        }
    }
    if (!ok && m_en) ok = spell(*m_en, word);
    if (m_known.size() > kMaxKnownWords) m_known.clear();
    m_known.insert(word, ok);
    return ok;
}

QStringList SpellChecker::suggestions(const QString& input) const {
    if (m_state != State::Ready) return {};
    const QString word = input.normalized(QString::NormalizationForm_C);
    if (word.size() > kMaxSuggestedLength) return {};
    QStringList out;
    if (word.size() <= kMaxSyllableLength) out = suggest(*m_vi, word);
    bool latin = true;
    for (QChar c : word) latin = latin && c.unicode() < 0x80;
    if (latin && m_en) {
        for (const QString& s : suggest(*m_en, word)) {
            if (!out.contains(s)) out.append(s);
        }
    }
    if (out.size() > kMaxSuggestions) out.resize(kMaxSuggestions);
    return out;
}

bool SpellChecker::addWord(const QString& word) {
    return m_user.add(word);
}

void SpellChecker::waitUntilLoaded() {
    load();
    if (m_state != State::Loading) return;
    QEventLoop loop;
    connect(this, &SpellChecker::stateChanged, &loop, &QEventLoop::quit);
    loop.exec();
}
