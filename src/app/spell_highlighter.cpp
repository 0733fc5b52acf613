#include "app/spell_highlighter.h"

#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "app/spell_checker.h"
#include "services/spell_words.h"

namespace {
constexpr int kMisspeltProperty = QTextFormat::UserProperty + 1;
}  // namespace

class SpellBlockHighlighter : public QSyntaxHighlighter {
public:
    explicit SpellBlockHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
        // Qt Quick draws only the single underline, in the text's colour: the word turns red
        // with it, so it is not taken for a link.
        m_format.setFontUnderline(true);
        m_format.setUnderlineColor(QColor(0xDC, 0x26, 0x26));
        m_format.setForeground(QColor(0xDC, 0x26, 0x26));
        m_format.setProperty(kMisspeltProperty, true);
    }

protected:
    void highlightBlock(const QString& text) override {
        const SpellChecker* checker = SpellChecker::instance();
        if (!checker || checker->state() != SpellChecker::State::Ready) return;
        for (const SpellWord& w : spellWords(text)) {
            if (!checker->isCorrect(w.text)) setFormat(w.start, w.length, m_format);
        }
    }

private:
    QTextCharFormat m_format;
};

SpellHighlighter::SpellHighlighter(QObject* parent) : QObject(parent) {
    if (SpellChecker* checker = SpellChecker::instance()) {
        connect(checker, &SpellChecker::wordsChanged, this, [this] {
            if (m_highlighter) m_highlighter->rehighlight();
        });
        connect(checker, &SpellChecker::stateChanged, this, &SpellHighlighter::availableChanged);
    }
}

SpellHighlighter::~SpellHighlighter() {
    delete m_highlighter;
}

void SpellHighlighter::setDocument(QQuickTextDocument* document) {
    if (document == m_document) return;
    m_document = document;
    attach();
    Q_EMIT documentChanged();
}

void SpellHighlighter::attach() {
    delete m_highlighter;
    disconnect(m_textWatch);
    QTextDocument* doc = m_document ? m_document->textDocument() : nullptr;
    if (!doc) return;
    m_highlighter = new SpellBlockHighlighter(doc);
    // The dictionaries (megabytes once read) are asked for when the field first holds text or
    // its menu opens: the composer of a chat that is only read never needs them.
    if (!doc->isEmpty()) {
        loadDictionaries();
        return;
    }
    m_textWatch = connect(doc, &QTextDocument::contentsChanged, this, [this, doc] {
        if (!doc->isEmpty()) loadDictionaries();
    });
}

void SpellHighlighter::loadDictionaries() {
    disconnect(m_textWatch);
    if (SpellChecker* checker = SpellChecker::instance()) checker->load();
}

bool SpellHighlighter::available() const {
    const SpellChecker* checker = SpellChecker::instance();
    return checker && checker->state() == SpellChecker::State::Ready;
}

bool SpellHighlighter::missing() const {
    const SpellChecker* checker = SpellChecker::instance();
    return !checker || checker->state() == SpellChecker::State::Missing;
}

QString SpellHighlighter::unavailableText() const {
    return SpellChecker::kMissingText;
}

QVariantMap SpellHighlighter::wordAt(int position) {
    loadDictionaries();
    QTextDocument* doc = m_document ? m_document->textDocument() : nullptr;
    if (!doc || position < 0) return {};
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid()) return {};
    const int inBlock = position - block.position();
    for (const SpellWord& w : spellWords(block.text())) {
        if (inBlock < w.start || inBlock > w.start + w.length) continue;
        const SpellChecker* checker = SpellChecker::instance();
        return {{QStringLiteral("start"), block.position() + w.start},
                {QStringLiteral("length"), w.length},
                {QStringLiteral("word"), w.text},
                {QStringLiteral("misspelt"), checker && !checker->isCorrect(w.text)}};
    }
    return {};
}

QStringList SpellHighlighter::suggestions(const QString& word) const {
    const SpellChecker* checker = SpellChecker::instance();
    return checker ? checker->suggestions(word) : QStringList{};
}

bool SpellHighlighter::addToDictionary(const QString& word) {
    SpellChecker* checker = SpellChecker::instance();
    return checker && checker->addWord(word);
}

QVariantList SpellHighlighter::underlinedWords() const {
    QVariantList out;
    QTextDocument* doc = m_document ? m_document->textDocument() : nullptr;
    if (!doc) return out;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (!block.layout()) continue;
        for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
            if (!r.format.boolProperty(kMisspeltProperty)) continue;
            out.append(QVariantMap{{QStringLiteral("start"), block.position() + r.start},
                                   {QStringLiteral("length"), r.length},
                                   {QStringLiteral("word"), block.text().mid(r.start, r.length)}});
        }
    }
    return out;
}
