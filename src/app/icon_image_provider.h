#pragma once

#include <QQuickImageProvider>

// Serves the bundled single-colour SVG icons tinted to a colour: image://icon/<name>/<#rrggbb>.
// Drawing the tint into the picture works on every scene graph backend, software included.
class IconImageProvider : public QQuickImageProvider {
public:
    IconImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
