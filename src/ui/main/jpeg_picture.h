// The window's pictures are JPEG files built into the program and decoded with libjpeg,
// the program's declared picture decoder, rather than through Qt's image plugins.
#pragma once

#include <QByteArray>
#include <QImage>

namespace sk::ui {

// Decodes a whole JPEG file image. A null image when the bytes are not a valid JPEG, and
// also when libjpeg had to warn about them (a truncated or damaged stream): a damaged
// picture is not shown at all rather than shown half grey.
QImage DecodeJpeg(const QByteArray& bytes);

// The two pictures of the main window, as built into the program.
QByteArray TitlePictureBytes();
QByteArray SponsorPictureBytes();

} // namespace sk::ui
