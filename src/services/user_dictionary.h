#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

// The words a user added to the spell check ("Thêm vào từ điển"), one plain word list per user in
// the data folder (the words are not secret). Read and written off the screen's thread, one file
// operation at a time, so a save always lands after the one before it.
class UserDictionary : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxWordLength = 64;
    static constexpr qint64 kMaxFileBytes = 1 << 20;

    explicit UserDictionary(QString folder, QObject* parent = nullptr);
    // Waits for the last save.
    ~UserDictionary() override;

    // The file of a user: the id is the server's opaque text, so the name is its hash and the
    // file stays in the folder whatever the id holds.
    static QString fileFor(const QString& folder, const QString& userId);
    // Reads a stored list leniently: one word a line, blank, overlong and spaced lines left out.
    static QStringList parse(const QByteArray& content);

    // Switches to that user's words (none for the empty id); `changed` follows once read.
    void setUser(const QString& userId);
    QString userId() const { return m_userId; }
    // The word as typed, or its lower-case form (an added "korvi" also accepts "Korvi").
    bool contains(const QString& word) const;
    // False for an empty, spaced or overlong word. Saved in the background.
    bool add(const QString& word);
    QStringList words() const;
    // For tests: waits until every read and save so far is done, then delivers the reads.
    void waitForDisk();

Q_SIGNALS:
    void changed();

private:
    void save();

    QString m_folder;
    QString m_userId;
    QSet<QString> m_words;
    int m_generation = 0;
    QThreadPool m_io;
};
