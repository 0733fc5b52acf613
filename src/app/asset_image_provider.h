#pragma once

#include <QQuickImageProvider>

// Pictures bundled with the program (qrc:/KorviChat/assets/<name>), as
// "image://asset/<name>": each is decoded by the reader of its own format. Qt Quick's own path
// for files first asks every image plugin of the system what it reads (loading each, and with
// them the PDF engine and its codecs), which the pictures of the first screens do not need.
class AssetImageProvider : public QQuickImageProvider {
public:
    AssetImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
