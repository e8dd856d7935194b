#pragma once

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

// The FFmpeg functions the m4a decoder calls, from libraries opened at its first use. Linked
// into the program, FFmpeg and the hundred-odd libraries it needs were loaded and relocated at
// every start, a sixth of the way to the first frame, though most sessions never open an m4a.
struct FfmpegLibrary {
    // Opened once per process; null when the libraries cannot be opened, with the reason in
    // `problem`.
    static const FfmpegLibrary* get(QString* problem);

    decltype(&::av_strerror) strerror = nullptr;
    decltype(&::av_sample_fmt_is_planar) sampleFmtIsPlanar = nullptr;
    decltype(&::av_get_packed_sample_fmt) getPackedSampleFmt = nullptr;
    decltype(&::av_log_set_level) logSetLevel = nullptr;
    decltype(&::av_rescale_q) rescaleQ = nullptr;
    decltype(&::av_dict_set) dictSet = nullptr;
    decltype(&::av_dict_free) dictFree = nullptr;
    decltype(&::av_frame_alloc) frameAlloc = nullptr;
    decltype(&::av_frame_free) frameFree = nullptr;
    decltype(&::av_frame_unref) frameUnref = nullptr;

    decltype(&::av_packet_alloc) packetAlloc = nullptr;
    decltype(&::av_packet_free) packetFree = nullptr;
    decltype(&::av_packet_unref) packetUnref = nullptr;
    decltype(&::avcodec_alloc_context3) codecAllocContext = nullptr;
    decltype(&::avcodec_free_context) codecFreeContext = nullptr;
    decltype(&::avcodec_parameters_to_context) codecParametersToContext = nullptr;
    decltype(&::avcodec_open2) codecOpen = nullptr;
    decltype(&::avcodec_send_packet) codecSendPacket = nullptr;
    decltype(&::avcodec_receive_frame) codecReceiveFrame = nullptr;

    decltype(&::av_find_input_format) findInputFormat = nullptr;
    decltype(&::avformat_open_input) formatOpenInput = nullptr;
    decltype(&::avformat_find_stream_info) formatFindStreamInfo = nullptr;
    decltype(&::avformat_close_input) formatCloseInput = nullptr;
    decltype(&::av_find_best_stream) findBestStream = nullptr;
    decltype(&::av_read_frame) readFrame = nullptr;

private:
    FfmpegLibrary() = default;
    // Fills in every function; false with the reason when a library or function is missing.
    bool load(QString* problem);
};
