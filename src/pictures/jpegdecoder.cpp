// JPEG pictures through libjpeg-turbo, decoded straight into 32-bit rows at
// the smallest DCT scale (in eighths) that still covers the display size,
// then scaled smoothly once to it.
#include "pictures/picturedecoders.h"

#include <QTransform>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <libexif/exif-data.h>

namespace pictures {
namespace {

// libjpeg's own allocations (coefficient buffers of progressive files and
// the like) stay below this; the output rows are allocated by us.
constexpr long kMaxDecoderMemory = 640l * 1024 * 1024;
// Progressive files with absurd numbers of scans take minutes to decode
// while holding little data; real encoders write a dozen or so.
constexpr int kMaxScans = 1000;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kOutputSpace = JCS_EXT_BGRA; // QImage::Format_RGB32 in memory
#else
constexpr J_COLOR_SPACE kOutputSpace = JCS_EXT_ARGB;
#endif

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// All decoder state lives here, owned by the caller, so that the frames
// that call setjmp hold nothing that a longjmp could leave half-destroyed.
struct JpegJob {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    const unsigned char* data = nullptr;
    unsigned long size = 0;
    bool created = false;
    bool cmyk = false;
    bool inverted = false;
};

[[noreturn]] void raiseError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings ("Premature end of JPEG file", "Corrupt JPEG data") mean the
// picture is damaged: showing it grey or smeared would pass for success.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        raiseError(cinfo);
}

void checkProgress(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "Too many scans in a progressive JPEG file");
        std::longjmp(err->jump, 1);
    }
}

bool readHeader(JpegJob* job)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_create_decompress(&job->cinfo);
    job->created = true;
    job->cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    job->cinfo.progress = &job->progress;
    jpeg_mem_src(&job->cinfo, job->data, job->size);
    jpeg_save_markers(&job->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&job->cinfo, TRUE);
    return true;
}

bool prepareOutput(JpegJob* job, unsigned eighths)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_decompress_struct& c = job->cinfo;
    job->cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    // Adobe's encoders store CMYK inverted and say so with their marker.
    job->inverted = job->cmyk && c.saw_Adobe_marker;
    c.out_color_space = job->cmyk ? JCS_CMYK : kOutputSpace;
    c.scale_num = eighths;
    c.scale_denom = 8;
    jpeg_calc_output_dimensions(&c);
    return true;
}

void cmykToRgb32(const unsigned char* in, unsigned char* out, unsigned width, bool inverted)
{
    auto* px = reinterpret_cast<quint32*>(out);
    for (unsigned x = 0; x < width; ++x, in += 4) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        px[x] = qRgb(int(c * k / 255), int(m * k / 255), int(y * k / 255));
    }
}

// `rows` is the image's first row, `stride` its bytes per row; `cmykRow`
// holds one row of CMYK samples when the file is CMYK or YCCK.
bool decodeRows(JpegJob* job, unsigned char* rows, qsizetype stride, unsigned char* cmykRow,
                unsigned width, unsigned height)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_decompress_struct& c = job->cinfo;
    jpeg_start_decompress(&c);
    if (c.output_width != width || c.output_height != height) {
        std::snprintf(job->err.message, sizeof job->err.message, "Unexpected JPEG output size");
        return false;
    }
    while (c.output_scanline < c.output_height) {
        unsigned char* row = rows + stride * qsizetype(c.output_scanline);
        JSAMPROW target = job->cmyk ? cmykRow : row;
        if (jpeg_read_scanlines(&c, &target, 1) != 1) {
            std::snprintf(job->err.message, sizeof job->err.message, "JPEG data ends early");
            return false;
        }
        if (job->cmyk)
            cmykToRgb32(cmykRow, row, width, job->inverted);
    }
    jpeg_finish_decompress(&c);
    return true;
}

// The EXIF orientation tag (1 to 8) of the first Exif APP1 marker; 1 when
// there is none or it cannot be read.
int exifOrientation(const jpeg_decompress_struct& c)
{
    for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        ExifData* exif = exif_data_new();
        if (!exif)
            return 1;
        // Read the tags as they are: no "fixing" that adds default entries.
        exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_load_data(exif, m->data, m->data_length);
        int orientation = 1;
        if (ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION)) {
            if (e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->size >= 2 && e->data)
                orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
        }
        exif_data_unref(exif);
        return orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    return 1;
}

QImage applyOrientation(const QImage& image, int orientation)
{
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.transformed(QTransform().rotate(180));
    case 4: return image.mirrored(false, true);
    case 5: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
    }
}

bool swapsAxes(int orientation)
{
    return orientation >= 5;
}

QString jobError(const JpegJob& job)
{
    return QStringLiteral("Damaged JPEG file: %1").arg(QString::fromLocal8Bit(job.err.message));
}

} // namespace

unsigned jpegScaleEighths(QSize picture, QSize needed)
{
    if (needed.isEmpty() || picture.isEmpty())
        return 8;
    // libjpeg rounds the scaled size up, as here.
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
        const unsigned w = (unsigned(picture.width()) * eighths + 7) / 8;
        const unsigned h = (unsigned(picture.height()) * eighths + 7) / 8;
        if (w >= unsigned(needed.width()) && h >= unsigned(needed.height()))
            return eighths;
    }
    return 8;
}

LoadedPicture decodeJpeg(QByteArrayView data, const QSize& target, QByteArray* owner)
{
    JpegJob job;
    std::memset(&job.cinfo, 0, sizeof job.cinfo);
    std::memset(&job.progress, 0, sizeof job.progress);
    job.err.message[0] = '\0';
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = raiseError;
    job.err.pub.emit_message = emitMessage;
    job.progress.progress_monitor = checkProgress;
    job.data = reinterpret_cast<const unsigned char*>(data.data());
    job.size = static_cast<unsigned long>(data.size());
    struct Destroy {
        JpegJob& job;
        ~Destroy()
        {
            if (job.created)
                jpeg_destroy_decompress(&job.cinfo);
        }
    } destroy{job};

    if (!readHeader(&job))
        return failure(jobError(job));
    const unsigned width = job.cinfo.image_width, height = job.cinfo.image_height;
    if (tooManyPixels(width, height))
        return failure(QStringLiteral("The JPEG picture is too large (%1 x %2 pixels)").arg(width).arg(height));

    const int orientation = exifOrientation(job.cinfo);
    const bool swap = swapsAxes(orientation);
    const QSize shown = swap ? QSize(int(height), int(width)) : QSize(int(width), int(height));
    QSize needed = target.isEmpty() ? QSize() : fitRect(shown, target).size();
    if (swap)
        needed.transpose();
    if (!prepareOutput(&job, jpegScaleEighths(QSize(int(width), int(height)), needed)))
        return failure(jobError(job));

    const unsigned outW = job.cinfo.output_width, outH = job.cinfo.output_height;
    QImage image(int(outW), int(outH), QImage::Format_RGB32);
    if (image.isNull())
        return failure(QStringLiteral("Not enough memory for the JPEG picture"));
    {
        std::vector<unsigned char> cmykRow(job.cmyk ? std::size_t(outW) * 4 : 0);
        if (!decodeRows(&job, image.bits(), image.bytesPerLine(), cmykRow.data(), outW, outH))
            return failure(jobError(job));
    }
    // The decoder's own memory, and the file's bytes when they are ours to
    // free, go before the picture is scaled.
    jpeg_destroy_decompress(&job.cinfo);
    job.created = false;
    if (owner)
        *owner = QByteArray();
    // Scaled before it is turned, so that only the small picture is turned;
    // to the size that fitting the turned decode would give.
    if (!target.isEmpty()) {
        QSize decoded{int(outW), int(outH)};
        if (swap)
            decoded.transpose();
        QSize fit = fitRect(decoded, target).size();
        if (swap)
            fit.transpose();
        if (!fit.isEmpty() && fit != image.size()) {
            image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (image.isNull())
                return failure(QStringLiteral("Not enough memory to scale the picture"));
        }
    }
    return fitted(applyOrientation(image, orientation), target);
}

} // namespace pictures
