#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QVariantList>
#include <QVariantMap>

class SpellChecker;
class SpellBlockHighlighter;

// Marks the misspelt words of a text field (a TextArea's textDocument) with a red underline and
// answers its context menu. Only the paragraph that changed is checked again; the whole text
// only when the dictionaries arrive or the user adds a word.
class SpellHighlighter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(bool missing READ missing NOTIFY availableChanged)
    Q_PROPERTY(QString unavailableText READ unavailableText CONSTANT)

public:
    explicit SpellHighlighter(QObject* parent = nullptr);
    ~SpellHighlighter() override;

    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    // The dictionaries are read and the Vietnamese one was found.
    bool available() const;
    // The dictionaries were looked for and the Vietnamese one is not there (not while reading).
    bool missing() const;
    QString unavailableText() const;

    // The word at a text position (its end included): { start, length, word, misspelt }, or an
    // empty map outside any word.
    // The menu asks for it, so it also sends for the dictionaries if the field has not yet.
    Q_INVOKABLE QVariantMap wordAt(int position);
    Q_INVOKABLE QStringList suggestions(const QString& word) const;
    Q_INVOKABLE bool addToDictionary(const QString& word);
    // The underlined words as { start, length, word }, in text order (what the eye sees).
    Q_INVOKABLE QVariantList underlinedWords() const;

Q_SIGNALS:
    void documentChanged();
    void availableChanged();

private:
    void attach();
    void loadDictionaries();

    QPointer<QQuickTextDocument> m_document;
    QPointer<SpellBlockHighlighter> m_highlighter;
    QMetaObject::Connection m_textWatch;
};
