#include "app/lazy_library.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QtDebug>

namespace {

// Where the program's own libraries are: beside the program, as installed; else the folder the
// build puts them in.
QStringList folders() {
    QStringList found;
    if (!QCoreApplication::instance()) return found;
    const QString own = QCoreApplication::applicationDirPath();
    found << own;
#if defined(KORVI_LAZY_LIBRARY_DIR) && defined(KORVI_BUILD_TREE)
    // Only programs inside the build tree look there: an installed program never reads code
    // from a folder that may not be its own.
    const QString tree = QDir::cleanPath(QStringLiteral(KORVI_BUILD_TREE)) + QLatin1Char('/');
    if (QDir::cleanPath(own).append(QLatin1Char('/')).startsWith(tree))
        found << QStringLiteral(KORVI_LAZY_LIBRARY_DIR);
#endif
    return found;
}

void* open(const char* fileName) {
    QString tried;
    for (const QString& folder : folders()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
        if (!QFile::exists(path)) continue;
        // Never closed: coroutines of the library may still be waiting when its user goes.
        if (void* handle =
                dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
            return handle;
        tried = QString::fromLocal8Bit(dlerror());
    }
    qWarning() << "Library not read" << fileName << tried;
    return nullptr;
}

}  // namespace

void* LazyLibrary::resolve(const char* fileName, const char* symbol) {
    static QMutex lock;
    static QHash<QByteArray, void*> handles;
    const QMutexLocker locked(&lock);
    auto it = handles.find(fileName);
    if (it == handles.end()) it = handles.insert(fileName, open(fileName));
    if (!*it) return nullptr;
    void* found = dlsym(*it, symbol);
    if (!found) qWarning() << "Library part missing" << fileName << symbol;
    return found;
}
