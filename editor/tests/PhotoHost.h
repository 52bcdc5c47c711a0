// Host planes made as the plug-in makes them, holding a photo file's pixels.
#pragma once
#include "HostPlanesFixture.h"

#include <QImage>

#include <memory>

namespace tessel {

// Loads an image file and splits its pixels into the fixture's red, green and blue planes,
// replacing the fill pattern. An unreadable file gives null before any shared memory is created,
// so callers must check the result.
inline std::unique_ptr<THostPlanesFixture> PhotoHost(const char* File) {
    QImage Portrait(File);
    if (Portrait.isNull()) return nullptr;
    Portrait = Portrait.convertToFormat(QImage::Format_RGB32);
    auto Host = std::make_unique<THostPlanesFixture>(Portrait.width(), Portrait.height());
    for (int y = 0; y < Portrait.height(); ++y)
        for (int x = 0; x < Portrait.width(); ++x) {
            const QRgb P = Portrait.pixel(x, y);
            // Row by row with no stride: at width 100, pixel (3, 2) lands at 203.
            const size_t i = size_t(y) * size_t(Portrait.width()) + size_t(x);
            Host->Red.data()[i] = uint8_t(qRed(P));
            Host->Green.data()[i] = uint8_t(qGreen(P));
            Host->Blue.data()[i] = uint8_t(qBlue(P));
        }
    return Host;
}

} // namespace tessel
