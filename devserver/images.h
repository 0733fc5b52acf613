#pragma once

#include <QByteArray>
#include <QString>

namespace devserver {

// Pictures made in-process: no fonts, so they also work without a GUI application.
QByteArray avatarPng(const QString& displayName, int size = 128);
// A landscape-like picture, different for each seed.
QByteArray picturePng(int width, int height, int seed);
// A PNG at most `maxSide` pixels wide and high; empty when `image` cannot be decoded.
QByteArray thumbnailPng(const QByteArray& image, int maxSide = 320);
// A one-page PDF document whose page shows nothing but a coloured band.
QByteArray samplePdf();
QString initialsOf(const QString& displayName);
// The image format of `data` as a MIME type ("image/png" …), empty when it is not a picture.
QByteArray imageType(const QByteArray& data);

}  // namespace devserver
