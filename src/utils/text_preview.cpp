#include "utils/text_preview.h"

#include <QFile>
#include <QStringDecoder>
#include <stdexcept>

TextPreview TextPreview::read(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QByteArray bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("cannot read " + path.toStdString());
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    TextPreview preview;
    preview.text = decoder.decode(bytes);
    preview.truncated = file.size() > limit;
    return preview;
}
