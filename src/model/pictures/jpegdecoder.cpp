// JPEG pictures through libjpeg-turbo, decoded into 32-bit rows at the
// smallest DCT scale (in eighths) that still covers the display size, each
// row scaled down to it as it comes; a file is read in pieces as the decoder
// asks for them. So a load holds little more than the picture it makes.
#include "pictures/decodegate.h"
#include "pictures/stepaside.h"
#include "pictures/picturedecoders.h"
#include "pictures/rowscaler.h"

#include <QIODevice>
#include <QTransform>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <libexif/exif-data.h>

namespace pictures {
namespace {

// libjpeg's own allocations (coefficient buffers of progressive files and
// the like) stay below this; the output rows are allocated by us.
constexpr long kMaxDecoderMemory = 640l * 1024 * 1024;
// Progressive files with absurd numbers of scans take minutes to decode
// while holding little data; real encoders write a dozen or so.
constexpr int kMaxScans = 1000;
// From this many decoded pixels on, scaling runs beside the decoding.
constexpr qint64 kScaleOnThreadPixels = 1'000'000;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kOutputSpace = JCS_EXT_BGRA; // QImage::Format_RGB32 in memory
#else
constexpr J_COLOR_SPACE kOutputSpace = JCS_EXT_ARGB;
#endif

// Compressed bytes read from a file as the decoder needs them: first the
// bytes already read to tell the format, then pieces of the rest.
struct StreamSource {
    jpeg_source_mgr pub;
    QIODevice* device = nullptr;
    QByteArrayView head;
    bool headGiven = false;
    bool readFailed = false;
    std::vector<JOCTET> buffer;
};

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
    StreamSource* stream = nullptr; // read from here instead of `data`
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

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
    if (!src->headGiven) {
        src->headGiven = true;
        if (!src->head.isEmpty()) {
            src->pub.next_input_byte = reinterpret_cast<const JOCTET*>(src->head.data());
            src->pub.bytes_in_buffer = size_t(src->head.size());
            return TRUE;
        }
    }
    const qint64 got = src->device->read(reinterpret_cast<char*>(src->buffer.data()), qint64(src->buffer.size()));
    if (got <= 0) {
        src->readFailed = got < 0;
        // As libjpeg's own sources do: a warning (which this decoder treats
        // as a failure), then an end marker so that a decoder that went on
        // would stop.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->pub.next_input_byte = src->buffer.data();
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->pub.next_input_byte = src->buffer.data();
    src->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        fillInput(cinfo);
    }
    if (count > 0) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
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
    if (StreamSource* src = job->stream) {
        src->pub.init_source = initSource;
        src->pub.fill_input_buffer = fillInput;
        src->pub.skip_input_data = skipInput;
        src->pub.resync_to_restart = jpeg_resync_to_restart;
        src->pub.term_source = termSource;
        src->pub.next_input_byte = nullptr;
        src->pub.bytes_in_buffer = 0;
        job->cinfo.src = &src->pub;
    } else {
        jpeg_mem_src(&job->cinfo, job->data, job->size);
    }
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

// A decode told by its gate to give up.
bool stopped(JpegJob* job)
{
    std::snprintf(job->err.message, sizeof job->err.message, "The decoding was stopped");
    return false;
}

// Into `rows` (the image's first row, `stride` its bytes per row), or, when
// `feed` is given, one row at a time into it to be scaled. `cmykRow` holds
// one row of CMYK samples when the file is CMYK or YCCK.
bool decodeRows(JpegJob* job, unsigned char* rows, qsizetype stride, RowFeed* feed, unsigned char* cmykRow,
                unsigned width, unsigned height)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_decompress_struct& c = job->cinfo;
    // A decode ahead of need holds part of the picture while it waits; a
    // JPEG of several scans would hold all its coefficients, so it waits
    // before it starts.
    DecodeGate* gate = DecodeGate::current();
    if (gate && jpeg_has_multiple_scans(&c) && !gate->passWhole())
        return stopped(job);
    jpeg_start_decompress(&c);
    if (c.output_width != width || c.output_height != height) {
        std::snprintf(job->err.message, sizeof job->err.message, "Unexpected JPEG output size");
        return false;
    }
    while (c.output_scanline < c.output_height) {
        unsigned char* row = feed ? feed->row() : rows + stride * qsizetype(c.output_scanline);
        JSAMPROW target = job->cmyk ? cmykRow : row;
        if (jpeg_read_scanlines(&c, &target, 1) != 1) {
            std::snprintf(job->err.message, sizeof job->err.message, "JPEG data ends early");
            return false;
        }
        if (job->cmyk)
            cmykToRgb32(cmykRow, row, width, job->inverted);
        if (feed)
            feed->add();
        if (gate && !gate->pass(c.output_scanline, c.output_height))
            return stopped(job);
        stepaside::atRow();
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

namespace {

// Decodes what `job` reads, scaled to fit `target`.
LoadedPicture decode(JpegJob& job, const QSize& target)
{
    std::memset(&job.cinfo, 0, sizeof job.cinfo);
    std::memset(&job.progress, 0, sizeof job.progress);
    job.err.message[0] = '\0';
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = raiseError;
    job.err.pub.emit_message = emitMessage;
    job.progress.progress_monitor = checkProgress;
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
    // Scaled before it is turned, so that only the small picture is turned;
    // to the size that fitting the turned decode would give.
    QSize fit{int(outW), int(outH)};
    if (!target.isEmpty()) {
        QSize decoded = fit;
        if (swap)
            decoded.transpose();
        fit = fitRect(decoded, target).size();
        if (swap)
            fit.transpose();
        if (fit.isEmpty())
            fit = QSize(int(outW), int(outH));
    }
    const bool scaleDown = fit != QSize(int(outW), int(outH)) && fit.width() <= int(outW) && fit.height() <= int(outH);
    QImage image(scaleDown ? fit : QSize(int(outW), int(outH)), QImage::Format_RGB32);
    if (image.isNull())
        return failure(QStringLiteral("Not enough memory for the JPEG picture"));
    {
        // A large picture is scaled on a second thread while it is decoded.
        std::optional<RowFeed> feed;
        if (scaleDown)
            feed.emplace(QSize(int(outW), int(outH)), image, qint64(outW) * outH >= kScaleOnThreadPixels);
        std::vector<unsigned char> cmykRow(job.cmyk ? std::size_t(outW) * 4 : 0);
        if (!decodeRows(&job, image.bits(), image.bytesPerLine(), feed ? &*feed : nullptr, cmykRow.data(), outW,
                        outH))
            return failure(job.stream && job.stream->readFailed
                               ? QStringLiteral("The picture file cannot be read completely")
                               : jobError(job));
        if (feed)
            feed->finish();
    }
    // The decoder's own memory goes before a picture smaller than the
    // display is scaled up.
    jpeg_destroy_decompress(&job.cinfo);
    job.created = false;
    if (image.size() != fit) {
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.isNull())
            return failure(QStringLiteral("Not enough memory to scale the picture"));
    }
    return fitted(applyOrientation(image, orientation), target);
}

} // namespace

LoadedPicture decodeJpeg(QByteArrayView data, const QSize& target)
{
    JpegJob job;
    job.data = reinterpret_cast<const unsigned char*>(data.data());
    job.size = static_cast<unsigned long>(data.size());
    return decode(job, target);
}

LoadedPicture decodeJpegStream(QIODevice& device, QByteArrayView head, const QSize& target)
{
    StreamSource source;
    source.device = &device;
    source.head = head;
    source.buffer.resize(64 * 1024);
    JpegJob job;
    job.stream = &source;
    return decode(job, target);
}

} // namespace pictures
