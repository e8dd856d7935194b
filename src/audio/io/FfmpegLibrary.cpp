/*
 * Opens three FFmpeg libraries at run time and fills a table of function pointers from them. The
 * first get() runs load() and keeps its outcome, good or bad, in a static that later calls share.
 * load() opens the libraries, then resolve() fills one pointer at a time until one is missing.
 */
#include "audio/io/FfmpegLibrary.h"

#include <dlfcn.h>

namespace {

// The same major versions the program was compiled against: their functions keep the
// signatures of the headers above.
constexpr const char* avutilName = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
// AV_STRINGIFY expands the version macro before quoting it, so a major version of 60 would give
// "libavcodec.so.60".
constexpr const char* avcodecName = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* avformatName = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

QString loaderMessage()
{
    // dlerror() clears the error it returns, so the text can be fetched only once per failure.
    const char* message = dlerror();
    return message ? QString::fromLocal8Bit(message) : QStringLiteral("unknown error");
}

// Looks `name` up in `library`; false with the reason when it is not there.
template <typename Function>
bool resolve(void* library, const char* name, Function& function, QString* problem)
{
    // Function is deduced from the member passed in, so the symbol gets the signature its header
    // declares; dlsym itself matches the name alone.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        *problem = QStringLiteral("FFmpeg lacks %1: %2").arg(QLatin1String(name), loaderMessage());
    return function != nullptr;
}

} // namespace

const FfmpegLibrary* FfmpegLibrary::get(QString* problem)
{
    struct Loaded {
        FfmpegLibrary library;
        QString problem;
        bool ok = false;
    };
    // Initialised once even if several threads arrive together. A failure is kept too, so later
    // calls do not try again.
    static const Loaded loaded = [] {
        Loaded result;
        result.ok = result.library.load(&result.problem);
        // Failures reach the caller as errors; FFmpeg's own console chatter would only confuse.
        if (result.ok)
            result.library.logSetLevel(AV_LOG_QUIET);
        return result;
    }();
    // Callers of get() may pass null for the reason; load() needs a real pointer.
    if (!loaded.ok && problem)
        *problem = loaded.problem;
    return loaded.ok ? &loaded.library : nullptr;
}

bool FfmpegLibrary::load(QString* problem)
{
    // Kept open for the rest of the process: decoders may run until its end.
    void* avutil = dlopen(avutilName, RTLD_NOW | RTLD_LOCAL);
    // Nothing more is opened after a failure, so avformat is null if any of the three failed, and
    // dlerror() still describes that one.
    void* avcodec = avutil ? dlopen(avcodecName, RTLD_NOW | RTLD_LOCAL) : nullptr;
    void* avformat = avcodec ? dlopen(avformatName, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!avformat) {
        *problem = QStringLiteral("FFmpeg could not be loaded: %1").arg(loaderMessage());
        return false;
    }
    // Stops at the first missing function, so the reason names that one and later pointers stay
    // null; get() then withholds the whole table.
    return resolve(avutil, "av_strerror", strerror, problem)
           && resolve(avutil, "av_sample_fmt_is_planar", sampleFmtIsPlanar, problem)
           && resolve(avutil, "av_get_packed_sample_fmt", getPackedSampleFmt, problem)
           && resolve(avutil, "av_log_set_level", logSetLevel, problem)
           && resolve(avutil, "av_rescale_q", rescaleQ, problem) && resolve(avutil, "av_dict_set", dictSet, problem)
           && resolve(avutil, "av_dict_free", dictFree, problem)
           && resolve(avutil, "av_frame_alloc", frameAlloc, problem)
           && resolve(avutil, "av_frame_free", frameFree, problem)
           && resolve(avutil, "av_frame_unref", frameUnref, problem)
           && resolve(avcodec, "av_packet_alloc", packetAlloc, problem)
           && resolve(avcodec, "av_packet_free", packetFree, problem)
           && resolve(avcodec, "av_packet_unref", packetUnref, problem)
           && resolve(avcodec, "avcodec_alloc_context3", codecAllocContext, problem)
           && resolve(avcodec, "avcodec_free_context", codecFreeContext, problem)
           && resolve(avcodec, "avcodec_parameters_to_context", codecParametersToContext, problem)
           && resolve(avcodec, "avcodec_open2", codecOpen, problem)
           && resolve(avcodec, "avcodec_send_packet", codecSendPacket, problem)
           && resolve(avcodec, "avcodec_receive_frame", codecReceiveFrame, problem)
           && resolve(avformat, "av_find_input_format", findInputFormat, problem)
           && resolve(avformat, "avformat_open_input", formatOpenInput, problem)
           && resolve(avformat, "avformat_find_stream_info", formatFindStreamInfo, problem)
           && resolve(avformat, "avformat_close_input", formatCloseInput, problem)
           && resolve(avformat, "av_find_best_stream", findBestStream, problem)
           && resolve(avformat, "av_read_frame", readFrame, problem);
}
