/*
 * Decodes a picture file through Qt into the program's own bitmap, line by line, and offers that
 * reader as a service; a null result stands for a failed or refused picture.
 */
#include "render/qt/qtpicture.h"

#include <cstring>
#include <memory>
#include <string>

#include <QImage>
#include <QImageReader>
#include <QString>

#include "geometry/canvas.h"
#include "render/layout/desktopinterprets.h"

namespace sulka {

namespace {

// Pictures larger than this many pixels are refused rather than decoded.
constexpr qint64 kMaxPicturePixels = qint64(1) << 28;

std::unique_ptr<TBitmap> ReadWithQt(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  // The size is asked for before decoding, so an oversized picture is refused early: 16384 x 16384
  // still passes, one more column does not. A format that cannot tell its size skips this test.
  const QSize size = reader.size();
  if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels) return nullptr;
  QImage image = reader.read();
  if (image.isNull()) return nullptr;
  image = image.convertToFormat(QImage::Format_RGB888);
  std::unique_ptr<TBitmap> bitmap = CreateBitmap(image.width(), image.height());
  if (!bitmap) return nullptr;
  const size_t rowBytes = static_cast<size_t>(bitmap->RowBytes());
  for (int y = 0; y < image.height(); ++y) {
    uint8_t* to = bitmap->ScanLine(y);
    if (!to) return nullptr;
    std::memcpy(to, image.constScanLine(y), rowBytes);
  }
  return bitmap;
}

}  // namespace

ServiceSet QtPictureServices() { return ServiceSet().With<PictureReaderService>(&ReadWithQt); }

}  // namespace sulka
