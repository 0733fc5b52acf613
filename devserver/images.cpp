#include "images.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace devserver {

namespace {

// 5x7 capital letters, one byte per row, bit 4 is the leftmost pixel.
constexpr unsigned char kGlyphs[26][7] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},
};

QChar baseLetter(QChar c) {
    if (c == QChar(0x0110) || c == QChar(0x0111)) return QLatin1Char('D');  // Đ đ
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    return decomposed.isEmpty() ? c : decomposed.at(0).toUpper();
}

QByteArray toPng(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

QColor colourFor(const QString& key) {
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5);
    return QColor::fromHsl(static_cast<unsigned char>(hash[0]) * 360 / 256, 140, 110);
}

}  // namespace

QString initialsOf(const QString& displayName) {
    const QStringList words = displayName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    if (!words.isEmpty()) out += baseLetter(words.first().at(0));
    if (words.size() > 1) out += baseLetter(words.last().at(0));
    return out;
}

QByteArray avatarPng(const QString& displayName, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colourFor(displayName));
    p.drawEllipse(0, 0, size, size);
    const QString initials = initialsOf(displayName);
    const int cell = size / 16;  // one glyph pixel
    const int glyphWidth = 5 * cell;
    const int gap = cell * 2;
    const int total = initials.size() * glyphWidth + qMax<qsizetype>(0, initials.size() - 1) * gap;
    int x = (size - total) / 2;
    const int y = (size - 7 * cell) / 2;
    p.setBrush(Qt::white);
    for (QChar c : initials) {
        const int index = c.unicode() - 'A';
        if (index >= 0 && index < 26)
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (kGlyphs[index][row] & (0x10 >> col))
                        p.drawRect(x + col * cell, y + row * cell, cell, cell);
        x += glyphWidth + gap;
    }
    p.end();
    return toPng(image);
}

QByteArray picturePng(int width, int height, int seed) {
    QRandomGenerator random(static_cast<quint32>(seed * 7919 + 17));
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor sky = QColor::fromHsl(random.bounded(180, 230), 150, random.bounded(120, 190));
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, sky.lighter(140));
    gradient.setColorAt(1, sky);
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 150));
    const int sun = height / 6;
    p.drawEllipse(random.bounded(width - sun), height / 10, sun, sun);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        hills.moveTo(0, height);
        const int base = height * (55 + layer * 12) / 100;
        for (int x = 0; x <= width; x += width / 8)
            hills.lineTo(x, base - random.bounded(height / 5));
        hills.lineTo(width, height);
        hills.closeSubpath();
        p.setBrush(QColor::fromHsl(random.bounded(80, 150), 120, 70 + layer * 25));
        p.drawPath(hills);
    }
    p.end();
    return toPng(image);
}

QByteArray thumbnailPng(const QByteArray& data, int maxSide) {
    QImage image;
    if (!image.loadFromData(data)) return {};
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return toPng(image);
}

QByteArray imageType(const QByteArray& data) {
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || !reader.canRead() || reader.size().isEmpty()) return {};
    return "image/" + (format == "jpg" ? QByteArray("jpeg") : format);
}

QByteArray samplePdf() {
    // A minimal valid PDF: catalog, pages and one page with a filled rectangle; the
    // cross-reference offsets are computed below.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
    };
    const QByteArray content = "0.2 0.4 0.8 rg 50 700 495 80 re f";
    objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                   "\nendstream";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace devserver
