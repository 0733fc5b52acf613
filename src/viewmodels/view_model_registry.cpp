#include "viewmodels/view_model_registry.h"

ViewModelRegistry::ViewModelRegistry(QObject* parent) : QObject(parent) {}

ViewModelRegistry::~ViewModelRegistry() {
    clear();
}

void ViewModelRegistry::setFactory(const QString& kind, Factory factory) {
    m_factories.insert(kind, std::move(factory));
}

QObject* ViewModelRegistry::acquire(const QString& kind, const QString& key) {
    const QString id = idOf(kind, key);
    auto it = m_entries.find(id);
    if (it != m_entries.end() && it->object) {
        ++it->users;
        return it->object;
    }
    const auto factory = m_factories.constFind(kind);
    if (factory == m_factories.constEnd() || (m_guard && !m_guard())) return nullptr;
    QObject* object = (*factory)(key);
    if (!object) return nullptr;
    m_order.removeAll(id);
    m_order.append(id);
    m_entries.insert(id, Entry{kind, key, object, 1});
    Q_EMIT created(kind, key);
    return object;
}

void ViewModelRegistry::release(const QString& kind, const QString& key) {
    const QString id = idOf(kind, key);
    auto it = m_entries.find(id);
    if (it == m_entries.end()) return;
    if (--it->users > 0 && it->object) return;
    QPointer<QObject> object = it->object;
    m_entries.erase(it);
    m_order.removeAll(id);
    delete object.data();
}

QObject* ViewModelRegistry::find(const QString& kind, const QString& key) const {
    const auto it = m_entries.constFind(idOf(kind, key));
    return it == m_entries.constEnd() ? nullptr : it->object.data();
}

int ViewModelRegistry::users(const QString& kind, const QString& key) const {
    const auto it = m_entries.constFind(idOf(kind, key));
    return it == m_entries.constEnd() ? 0 : it->users;
}

void ViewModelRegistry::clear() {
    while (!m_order.isEmpty()) {
        const QString id = m_order.takeLast();
        const QPointer<QObject> object = m_entries.take(id).object;
        delete object.data();
    }
    m_entries.clear();
}
