#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// Makes view models on first use and destroys each with its last user. A view model is found by
// its kind (the class name, "ChatVM") and a key (a conversation id, or "" for one per session).
// Destruction is immediate, never deferred: a view model released and asked for again at once
// must not overlap with its successor (the old chat would otherwise close the conversation that
// the new one just opened).
class ViewModelRegistry : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<QObject*(const QString& key)>;

    explicit ViewModelRegistry(QObject* parent = nullptr);
    ~ViewModelRegistry() override;

    template <class T>
    static QString kindOf() {
        return QString::fromLatin1(T::staticMetaObject.className());
    }

    void setFactory(const QString& kind, Factory factory);
    // Nothing is made while the guard says no (nobody is signed in).
    void setGuard(std::function<bool()> guard) { m_guard = std::move(guard); }
    template <class T>
    void setFactory(std::function<T*(const QString&)> factory) {
        setFactory(kindOf<T>(),
                   [f = std::move(factory)](const QString& key) -> QObject* { return f(key); });
    }

    // Counts one more user; null for an unknown kind.
    Q_INVOKABLE QObject* acquire(const QString& kind, const QString& key = {});
    // Counts one user less and destroys the view model with the last one.
    Q_INVOKABLE void release(const QString& kind, const QString& key = {});
    QObject* find(const QString& kind, const QString& key = {}) const;
    int users(const QString& kind, const QString& key = {}) const;

    template <class T>
    T* acquire(const QString& key = {}) {
        return qobject_cast<T*>(acquire(kindOf<T>(), key));
    }
    template <class T>
    void release(const QString& key = {}) {
        release(kindOf<T>(), key);
    }
    template <class T>
    T* find(const QString& key = {}) const {
        return qobject_cast<T*>(find(kindOf<T>(), key));
    }
    // One per session, held by the registry itself until `clear`.
    template <class T>
    T* shared() {
        if (T* vm = find<T>()) return vm;
        return acquire<T>();
    }

    // The session ended: destroys every view model, newest first.
    void clear();

Q_SIGNALS:
    void created(const QString& kind, const QString& key);

private:
    struct Entry {
        QString kind;
        QString key;
        QPointer<QObject> object;
        int users = 0;
    };
    static QString idOf(const QString& kind, const QString& key) { return kind + u'\n' + key; }

    QHash<QString, Factory> m_factories;
    std::function<bool()> m_guard;
    QHash<QString, Entry> m_entries;
    QList<QString> m_order;  // ids in creation order
};
