#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

// A short Motion-JPEG video in an AVI file: a white ball rolling over a coloured ground.
inline QByteArray mjpegAvi() {
    constexpr int w = 640, h = 360, fps = 12, count = 36;
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    auto chunk = [&](const char* id, const QByteArray& data) {
        return QByteArray(id, 4) + u32(data.size()) + data + (data.size() % 2 ? "\0" : "");
    };
    auto list = [&](const char* id, const QByteArray& data) {
        return QByteArray("LIST") + u32(data.size() + 4) + QByteArray(id, 4) + data;
    };
    QByteArray movi, index;
    quint32 offset = 4;
    for (int i = 0; i < count; ++i) {
        QImage frame(w, h, QImage::Format_RGB32);
        frame.fill(QColor::fromHsv((i * 5) % 360, 200, 160));
        QPainter painter(&frame);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(60 + i * 14, h / 2), 40, 40);
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "JPG", 80);
        const QByteArray c = chunk("00dc", jpeg);
        index += QByteArray("00dc") + u32(0x10) + u32(offset) + u32(jpeg.size());
        movi += c;
        offset += c.size();
    }
    const QByteArray avih = u32(1000000 / fps) + u32(0) + u32(0) + u32(0x10) + u32(count) + u32(0) +
                            u32(1) + u32(0) + u32(w) + u32(h) + QByteArray(16, '\0');
    const QByteArray strh = QByteArray("vidsMJPG") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) +
                            u32(fps) + u32(0) + u32(count) + u32(0) + u32(0xFFFFFFFF) + u32(0) +
                            u16(0) + u16(0) + u16(w) + u16(h);
    const QByteArray strf = u32(40) + u32(w) + u32(h) + u16(1) + u16(24) + QByteArray("MJPG") +
                            u32(w * h * 3) + QByteArray(16, '\0');
    const QByteArray body =
        QByteArray("AVI ") +
        list("hdrl",
             chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf))) +
        list("movi", movi) + chunk("idx1", index);
    return QByteArray("RIFF") + u32(body.size()) + body;
}
