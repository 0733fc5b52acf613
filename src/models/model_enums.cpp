#include "model_enums.h"

QString libraryKindName(LibraryKind kind) {
    switch (kind) {
        case LibraryKind::Media:
            return QStringLiteral("media");
        case LibraryKind::File:
            return QStringLiteral("file");
        case LibraryKind::Link:
            return QStringLiteral("link");
    }
    return QStringLiteral("media");
}

std::optional<LibraryKind> libraryKindFromName(const QString& name) {
    for (LibraryKind kind : {LibraryKind::Media, LibraryKind::File, LibraryKind::Link}) {
        if (libraryKindName(kind) == name) return kind;
    }
    return std::nullopt;
}
