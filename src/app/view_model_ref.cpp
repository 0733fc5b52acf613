#include "view_model_ref.h"

#include <QQmlEngine>

#include "app_context.h"

ViewModelRef::ViewModelRef(QObject* parent) : QObject(parent) {}

ViewModelRef::~ViewModelRef() {
    drop();
}

void ViewModelRef::setKind(const QString& kind) {
    if (kind == m_kind) return;
    m_kind = kind;
    rebind();
}

void ViewModelRef::setKey(const QString& key) {
    if (key == m_key) return;
    m_key = key;
    rebind();
}

void ViewModelRef::setKeyed(bool keyed) {
    if (keyed == m_keyed) return;
    m_keyed = keyed;
    rebind();
}

void ViewModelRef::componentComplete() {
    m_complete = true;
    rebind();
}

void ViewModelRef::rebind() {
    if (!m_complete) return;
    AppContext* context = AppContext::instance();
    QObject* next = nullptr;
    // The new hold first, so a view model kept by both is never destroyed in between.
    if (context && !m_kind.isEmpty() && !(m_keyed && m_key.isEmpty()))
        next = context->viewModels()->acquire(m_kind, m_key);
    if (next) QQmlEngine::setObjectOwnership(next, QQmlEngine::CppOwnership);
    drop();
    if (next) {
        m_heldKind = m_kind;
        m_heldKey = m_key;
    }
    m_vm = next;
    Q_EMIT vmChanged();
}

void ViewModelRef::drop() {
    if (m_heldKind.isEmpty()) return;
    AppContext* context = AppContext::instance();
    const QString kind = std::exchange(m_heldKind, QString());
    const QString key = std::exchange(m_heldKey, QString());
    if (context) context->viewModels()->release(kind, key);
}
