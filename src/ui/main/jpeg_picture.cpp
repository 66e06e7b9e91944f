// JPEG decoding through libjpeg's decompression interface.
#include "ui/main/jpeg_picture.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace sk::ui {
namespace {

// libjpeg reports a fatal error through error_exit, which must not return. We leave with
// longjmp back into decodeInto rather than throwing through libjpeg's C frames.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" void onFatalError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are counted in num_warnings; there is no console to print them to.
extern "C" void onMessage(j_common_ptr) {}

// Nothing in this frame has a destructor, so the longjmp out of libjpeg skips no clean-up
// but the jpeg_destroy_decompress done here.
bool decodeInto(const unsigned char* data, unsigned long size, QImage* out) {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onFatalError;
    err.pub.output_message = onMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *out = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), QImage::Format_RGB888);
    if (out->isNull() || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->scanLine(static_cast<int>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    const bool clean = err.pub.num_warnings == 0;
    jpeg_destroy_decompress(&cinfo);
    return clean;
}

QByteArray resourceBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace

QImage DecodeJpeg(const QByteArray& bytes) {
    QImage image;
    if (!decodeInto(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()),
                    &image))
        return {};
    return image;
}

QByteArray TitlePictureBytes() {
    return resourceBytes(QStringLiteral(":/pictures/title.jpg"));
}
QByteArray SponsorPictureBytes() {
    return resourceBytes(QStringLiteral(":/pictures/sponsor.jpg"));
}

} // namespace sk::ui
