#include "dcraw_main.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <libraw/libraw.h>

#include "ExifInfo.h"
#include "PlatformFiles.h"
#include "RawImage.h"

namespace {

// Progress milestones of a decode (fractions of the whole load).
const double kLoadEnd = 0.05;
const double kCropFirst = 0.06;
const double kCropEnd = 0.07;
const double kLevelsEnd = 0.08;
const double kScaleEnd = 0.09;
const double kPreInterpolateEnd = 0.10;
const double kInterpolateEnd = 0.90;
const double kFinishEnd = 0.92;

const char kOutputName[] = "memory output";
// Raw files are read through the read gate up to this size.
const uint64_t kMaxRawFileBytes = uint64_t(4) << 30;

// One decode at a time, for its memory; never held while a file is read.
std::mutex sDecodeMutex;

struct CallbackSet
{
    void* data = nullptr;
    dcraw_progressCallback progress = nullptr;
    dcraw_cancelCallback isCancelReq = nullptr;
    double endValue = 1.0;
};

thread_local CallbackSet tCallbacks;

struct Options
{
    bool verbose = false;
    bool tiff = false;
    bool linear16 = false;
    int outputColor = 1;
    bool userMul = false;
    float mul[4] = { 0, 0, 0, 0 };
};

// State of one decode: callbacks, the latched cancel request and the last progress value.
class DecodeContext
{
public:
    explicit DecodeContext(const CallbackSet& callbacks) : _callbacks(callbacks) {}

    // Reports a progress value (never below the last one) and polls the cancel query.
    // Returns true when the decode is to stop.
    bool report(double value)
    {
        if (value < _last)
            value = _last;
        _last = value;
        if (_callbacks.progress)
            _callbacks.progress(_callbacks.data, value);
        return poll();
    }

    bool poll()
    {
        if (!_cancelled.load() && _callbacks.isCancelReq && _callbacks.isCancelReq(_callbacks.data))
            _cancelled.store(true);
        return _cancelled.load();
    }

    bool cancelled() const { return _cancelled.load(); }
    double endValue() const { return _callbacks.endValue; }
    double last() const { return _last; }

    bool loadingRaw = false;

private:
    CallbackSet _callbacks;
    std::atomic<bool> _cancelled { false };
    double _last = 0.0;
};

// Progress value at which a decoder stage is reported.
double stageProgress(LibRaw_progress stage, int iteration, int expected)
{
    switch (stage) {
    case LIBRAW_PROGRESS_RAW2_IMAGE:
        return iteration > 0 ? kCropEnd : kCropFirst;
    case LIBRAW_PROGRESS_REMOVE_ZEROES:
    case LIBRAW_PROGRESS_BAD_PIXELS:
    case LIBRAW_PROGRESS_DARK_FRAME:
        return kLevelsEnd;
    case LIBRAW_PROGRESS_FOVEON_INTERPOLATE:
    case LIBRAW_PROGRESS_SCALE_COLORS:
        return kLevelsEnd;
    case LIBRAW_PROGRESS_PRE_INTERPOLATE:
        return kScaleEnd;
    case LIBRAW_PROGRESS_INTERPOLATE:
        if (expected > 0 && iteration >= 0 && iteration <= expected)
            return kPreInterpolateEnd + (kInterpolateEnd - kPreInterpolateEnd) * iteration / expected;
        return kPreInterpolateEnd;
    case LIBRAW_PROGRESS_MIX_GREEN:
    case LIBRAW_PROGRESS_MEDIAN_FILTER:
    case LIBRAW_PROGRESS_HIGHLIGHTS:
    case LIBRAW_PROGRESS_FUJI_ROTATE:
    case LIBRAW_PROGRESS_FLIP:
    case LIBRAW_PROGRESS_APPLY_PROFILE:
    case LIBRAW_PROGRESS_CONVERT_RGB:
    case LIBRAW_PROGRESS_STRETCH:
        return kInterpolateEnd;
    default:
        return 0.0;
    }
}

// LibRaw progress hook: maps the stage onto the milestones and asks to stop on a cancel request.
int progressTrampoline(void* data, LibRaw_progress stage, int iteration, int expected)
{
    DecodeContext* context = static_cast<DecodeContext*>(data);
    return context->report(stageProgress(stage, iteration, expected)) ? 1 : 0;
}

// The bytes of a raw file, read before its decode.
struct FileBytes
{
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

// Steps of the read: about this many for a file, none smaller or larger than these.
const size_t kReadSteps = 64;
const size_t kMinReadStep = size_t(64) << 10;
const size_t kMaxReadStep = size_t(4) << 20;

// Reads the whole raw file through the read gate (a FIFO or device at the
// path is refused, never waited on), reporting the loading progress and
// polling the cancel query between steps. No lock is held: a read that hangs
// (a network folder whose server went away) keeps no other decode waiting.
// 0, or the code the decode ends with.
int readRawFile(const char* path, DecodeContext* context, FileBytes* out)
{
    int fd = -1;
    errno = 0;
    if (platform::openRegularFile(path, kMaxRawFileBytes, &fd) != platform::ReadFileOk) {
        std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno ? errno : ENOENT));
        return ENOENT;
    }
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || st.st_size < 0 || uint64_t(st.st_size) > kMaxRawFileBytes) {
        std::fprintf(stderr, "%s: %s\n", path, std::strerror(known ? EFBIG : errno));
        ::close(fd);
        return ENOENT;
    }
    const size_t total = size_t(st.st_size);
    FileBytes bytes;
    bytes.data.reset(new (std::nothrow) unsigned char[total ? total : 1]);
    if (!bytes.data) {
        std::fprintf(stderr, "%s: Out of memory in %s\n", path, "dcraw_main()");
        ::close(fd);
        return ENOMEM;
    }
    const size_t step = std::min(kMaxReadStep, std::max(kMinReadStep, total / kReadSteps));
    int rc = 0;
    // The bytes seen at the open are read; a file that shrinks meanwhile ends early.
    while (bytes.size < total) {
        const ssize_t got = ::read(fd, bytes.data.get() + bytes.size, std::min(step, total - bytes.size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::fprintf(stderr, "%s: %s\n", path, LibRaw::strerror(LIBRAW_IO_ERROR));
            rc = LIBRAW_IO_ERROR;
            break;
        }
        if (got == 0)
            break;
        bytes.size += size_t(got);
        if (context->report(kLoadEnd * static_cast<double>(bytes.size) / static_cast<double>(total))) {
            rc = LIBRAW_CANCELLED_BY_CALLBACK;
            break;
        }
    }
    ::close(fd);
    if (rc == 0)
        *out = std::move(bytes);
    return rc;
}

// LibRaw's own stream over the bytes read before the decode (they outlive
// it), polling the cancel query now and then while the raw data is unpacked.
class MemoryStream : public LibRaw_buffer_datastream
{
public:
    MemoryStream(const char* path, const FileBytes& bytes, DecodeContext* context, LibRaw* decoder)
        : LibRaw_buffer_datastream(bytes.data.get(), bytes.size), _path(path), _context(context), _decoder(decoder)
    {
    }

    int read(void* ptr, size_t size, size_t nmemb) override
    {
        if (_context->loadingRaw && ++_reads % 64 == 0 && _context->poll())
            _decoder->setCancelFlag();
        return LibRaw_buffer_datastream::read(ptr, size, nmemb);
    }
    const char* fname() override { return _path.c_str(); }

private:
    std::string _path;
    DecodeContext* _context;
    LibRaw* _decoder;
    unsigned long _reads = 0;
};

class ShotDecoder : public LibRaw
{
public:
    explicit ShotDecoder(DecodeContext* context) : LibRaw(LIBRAW_OPTIONS_NONE), _context(context)
    {
        callbacks.pre_subtractblack_cb = croppedHook;
        callbacks.pre_scalecolors_cb = levelsHook;
        callbacks.pre_preinterpolate_cb = scaledHook;
        callbacks.pre_interpolate_cb = preInterpolateHook;
        callbacks.post_interpolate_cb = interpolatedHook;
    }

    // Writes the processed image into the target, reduced; false on a cancel or out of memory.
    bool write_ppm_tiff(RawImage* outImage, ExifInfo* exif, int extentGoal, const char* fileName);

private:
    // Step hooks of the processing: report a milestone; a cancel request ends the processing
    // through the decoder's own cancel exception, which dcraw_process() catches and returns as a code.
    static void milestone(void* decoder, double value)
    {
        ShotDecoder* self = static_cast<ShotDecoder*>(static_cast<LibRaw*>(decoder));
        if (self->_context->report(value))
            throw LIBRAW_EXCEPTION_CANCELLED_BY_CALLBACK;
    }
    static void croppedHook(void* decoder)
    {
        milestone(decoder, kCropFirst);
        milestone(decoder, kCropEnd);
    }
    static void levelsHook(void* decoder) { milestone(decoder, kLevelsEnd); }
    static void scaledHook(void* decoder) { milestone(decoder, kScaleEnd); }
    static void preInterpolateHook(void* decoder) { milestone(decoder, kPreInterpolateEnd); }
    static void interpolatedHook(void* decoder) { milestone(decoder, kInterpolateEnd); }

    DecodeContext* _context;
};

bool ShotDecoder::write_ppm_tiff(RawImage* outImage, ExifInfo* exif, int extentGoal, const char* fileName)
{
    DecodeContext* context = _context;
    libraw_output_params_t& O = imgdata.params;
    libraw_image_sizes_t& S = imgdata.sizes;

    // No automatic brightening: the curve maps every value to itself for "-4".
    const int tWhite = 0x2000;
    gamma_curve(O.gamm[0], O.gamm[1], 2, static_cast<int>((tWhite << 3) / O.bright));

    const ushort savedIHeight = S.iheight;
    const ushort savedIWidth = S.iwidth;
    S.iheight = S.height;
    S.iwidth = S.width;
    int width = S.width;
    int height = S.height;
    if (S.flip & 4)
        std::swap(width, height);

    const int g = dcraw_reductionFactor(width, height, extentGoal);
    const int outWidth = width / g;
    const int outHeight = height / g;
    const int colors = imgdata.idata.colors;
    const int bits = O.output_bps <= 8 ? 8 : 16;

    if (exif) {
        exif->exposureTime.fromDouble(imgdata.other.shutter);
        exif->fNumber.fromDouble(imgdata.other.aperture);
        exif->focalLength.fromDouble(imgdata.other.focal_len);
        const float iso = imgdata.other.iso_speed;
        exif->isoSpeed = iso > 0 && iso < 2147483647.0f ? static_cast<int>(iso) : 0;
        // The shot's white-balance multipliers are the reciprocal of its neutral.
        const float* mul = imgdata.color.cam_mul;
        double neutral[3] = { 0.0, 0.0, 0.0 };
        double largest = 0.0;
        if (colors == 3 && std::isfinite(mul[0]) && std::isfinite(mul[1]) && std::isfinite(mul[2]) &&
            mul[0] > 0.0f && mul[1] > 0.0f && mul[2] > 0.0f) {
            for (int c = 0; c < 3; ++c) {
                neutral[c] = 1.0 / mul[c];
                largest = std::max(largest, neutral[c]);
            }
        }
        for (int c = 0; c < 3; ++c)
            exif->asShotNeutral[c] = largest > 0.0 ? neutral[c] / largest : 0.0;
    }

    if (!outImage->setup(static_cast<unsigned int>(outWidth), static_cast<unsigned int>(outHeight),
                         static_cast<uint16_t>(colors), static_cast<uint16_t>(bits), imgdata.idata.make,
                         imgdata.idata.model, imgdata.color.UniqueCameraModel, static_cast<unsigned int>(width),
                         static_cast<unsigned int>(height))) {
        std::fprintf(stderr, "%s: Out of memory in %s\n", fileName, "write_ppm_tiff()");
        S.iheight = savedIHeight;
        S.iwidth = savedIWidth;
        return false;
    }

    const ushort* curve = imgdata.color.curve;
    const int soff0 = flip_index(0, 0);
    const long cstep = flip_index(0, 1) - soff0;
    const double start = context->last() > kFinishEnd ? context->last() : kFinishEnd;
    const double span = context->endValue() - start;
    bool stopped = false;
    for (int row = 0; row < outHeight * g && !stopped; row += g) {
        long soff = flip_index(row, 0);
        const long step = cstep * g;
        if (bits == 8) {
            uint8_t* out = outImage->scanLine8(row / g);
            for (int k = 0; k < outWidth; ++k, soff += step)
                for (int c = 0; c < colors; ++c)
                    out[k * colors + c] = static_cast<uint8_t>(curve[imgdata.image[soff][c]] >> 8);
        } else {
            uint16_t* out = outImage->scanLine(row / g);
            for (int k = 0; k < outWidth; ++k, soff += step)
                for (int c = 0; c < colors; ++c)
                    out[k * colors + c] = curve[imgdata.image[soff][c]];
        }
        stopped = context->report(start + span * (row + g) / (outHeight * g));
    }
    S.iheight = savedIHeight;
    S.iwidth = savedIWidth;
    if (stopped) {
        // A cancelled write leaves no partial image behind.
        outImage->destroy();
        return false;
    }
    return true;
}

bool parseOptions(int argc, char* argv[], Options* options, int* firstFile)
{
    int i = 1;
    for (; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-' || a[1] == '\0')
            break;
        if (!std::strcmp(a, "-v")) {
            options->verbose = true;
        } else if (!std::strcmp(a, "-T")) {
            options->tiff = true;
        } else if (!std::strcmp(a, "-4")) {
            options->linear16 = true;
        } else if (!std::strcmp(a, "-o") && i + 1 < argc) {
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            if (*end || v < 0 || v > 6)
                return false;
            options->outputColor = static_cast<int>(v);
        } else if (!std::strcmp(a, "-r") && i + 4 < argc) {
            for (int c = 0; c < 4; ++c) {
                char* end = nullptr;
                const float v = std::strtof(argv[++i], &end);
                if (*end || !(v >= 0.0f))
                    return false;
                options->mul[c] = v;
            }
            options->userMul = true;
        } else {
            std::fprintf(stderr, "Unknown option \"%s\".\n", a);
            return false;
        }
    }
    *firstFile = i;
    return true;
}

void applyOptions(const Options& options, LibRaw* decoder)
{
    libraw_output_params_t& O = decoder->imgdata.params;
    O.output_tiff = options.tiff ? 1 : 0;
    if (options.linear16) {
        O.output_bps = 16;
        O.gamm[0] = 1.0;
        O.gamm[1] = 1.0;
        O.no_auto_bright = 1;
    }
    O.output_color = options.outputColor;
    if (options.userMul)
        for (int c = 0; c < 4; ++c)
            O.user_mul[c] = options.mul[c];
}

// Decodes one file; 0 on success. The file is read first; only the decode
// from its bytes waits for and holds the decode lock.
int decodeFile(const Options& options, const char* path, RawImage* outImage, ExifInfo* exif, int extentGoal)
{
    DecodeContext context(tCallbacks);
    FileBytes bytes;
    int rc = readRawFile(path, &context, &bytes);
    if (rc != 0)
        return rc;

    std::lock_guard<std::mutex> lock(sDecodeMutex);
    if (context.poll())
        return LIBRAW_CANCELLED_BY_CALLBACK;
    std::unique_ptr<ShotDecoder> decoder(new (std::nothrow) ShotDecoder(&context));
    std::unique_ptr<MemoryStream> stream(
        decoder ? new (std::nothrow) MemoryStream(path, bytes, &context, decoder.get()) : nullptr);
    if (!decoder || !stream) {
        std::fprintf(stderr, "%s: Out of memory in %s\n", path, "dcraw_main()");
        return ENOMEM;
    }
    applyOptions(options, decoder.get());
    decoder->set_progress_handler(progressTrampoline, &context);

    rc = decoder->open_datastream(stream.get());
    if (rc != LIBRAW_SUCCESS) {
        if (rc == LIBRAW_FILE_UNSUPPORTED)
            std::fprintf(stderr, "Cannot decode file %s\n", path);
        else
            std::fprintf(stderr, "%s: %s\n", path, LibRaw::strerror(rc));
        decoder->recycle();
        return rc;
    }
    if (options.verbose)
        std::fprintf(stderr, "Loading %s %s image from %s ...\n", decoder->imgdata.idata.make,
                     decoder->imgdata.idata.model, path);

    context.loadingRaw = true;
    rc = decoder->unpack();
    context.loadingRaw = false;
    if (rc == LIBRAW_SUCCESS && context.report(kLoadEnd))
        rc = LIBRAW_CANCELLED_BY_CALLBACK;
    if (rc == LIBRAW_SUCCESS)
        rc = decoder->dcraw_process();
    if (rc == LIBRAW_SUCCESS && context.report(kFinishEnd))
        rc = LIBRAW_CANCELLED_BY_CALLBACK;
    if (rc != LIBRAW_SUCCESS) {
        if (!context.cancelled())
            std::fprintf(stderr, "%s: %s\n", path, LibRaw::strerror(rc));
        decoder->recycle();
        return rc;
    }

    if (options.verbose)
        std::fprintf(stderr, "Writing data to %s ...\n", kOutputName);
    const bool written = decoder->write_ppm_tiff(outImage, exif, extentGoal, path);
    decoder->recycle();
    return written ? 0 : (context.cancelled() ? LIBRAW_CANCELLED_BY_CALLBACK : ENOMEM);
}

} // namespace

void dcraw_initCallbacks(void* data, dcraw_progressCallback progress, dcraw_cancelCallback isCancelReq,
                         double endValue)
{
    tCallbacks.data = data;
    tCallbacks.progress = progress;
    tCallbacks.isCancelReq = isCancelReq;
    tCallbacks.endValue = endValue;
}

int dcraw_reductionFactor(int width, int height, int extentGoal)
{
    const int longer = width > height ? width : height;
    if (extentGoal > 0 && extentGoal < longer)
        return longer / extentGoal;
    return 1;
}

int dcraw_main(int argc, char* argv[], RawImage* outImage, ExifInfo* exif, int extentGoal)
{
    static char empty[] = "";
    if (argc < 1 || !argv || !outImage)
        return 1;
    argv[argc] = empty;
    Options options;
    int firstFile = argc;
    if (!parseOptions(argc, argv, &options, &firstFile))
        return 1;
    if (firstFile >= argc) {
        std::fprintf(stderr, "No files to process.\n");
        return 1;
    }
    int status = 0;
    for (int i = firstFile; i < argc; ++i) {
        outImage->destroy();
        errno = 0;
        if (decodeFile(options, argv[i], outImage, exif, extentGoal) != 0) {
            outImage->destroy();
            status = 1;
        }
    }
    return status;
}
