#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Generates audio test files at test time: sine, silence, clicks or noise at a given rate,
// depth, channel count and container ("wav", "aif", "aiff", "flac", "ogg", "mp3", "m4a", "raw").
// m4a files are encoded by the ffmpeg command-line tool.
class AudioFixtures {
public:
    enum class Signal { sine, silence, click, noise };
    enum class Codec { aac, alac }; // m4a only

    struct Spec {
        Signal signal = Signal::sine;
        double sampleRate = 44100;
        int channels = 1;
        int bitDepth = 16;   // 8, 16, 24 or 32 integer (ignored when isFloat)
        bool isFloat = false; // 32-bit float
        int64_t frames = 44100;
        double frequency = 440; // channel c sounds at frequency × (c + 1)
        float amplitude = 0.5f;
        // Clicks: a burst of clickLength frames falling linearly from amplitude, at each of
        // clickPositions (default: every quarter second from frame 0).
        std::vector<int64_t> clickPositions;
        int clickLength = 1;
        uint32_t seed = 1; // noise
        Codec codec = Codec::aac;

        static Spec seconds(double duration, double sampleRate = 44100, int channels = 1);
    };

    // The fixture's samples, one vector per channel. For integer depths they lie exactly on the
    // depth's grid, so an integer file holds them without rounding.
    static std::vector<std::vector<float>> samples(const Spec& spec);

    // Writes the fixture's samples to `path`; the container follows the extension. A raw file is
    // headerless signed 16-bit little-endian mono (channel 0). False, with a reason, on failure.
    static bool write(const QString& path, const Spec& spec, QString* error = nullptr);
    // Writes given samples in the fixture's format (its signal fields are ignored).
    static bool write(const QString& path, const std::vector<std::vector<float>>& channels, const Spec& spec,
                      QString* error = nullptr);
    static bool writeBytes(const QString& path, const QByteArray& bytes);

    // Rounds to the grid of an integer depth (full scale = 2^(depth-1)), clipping at full scale.
    static float quantise(float value, int bitDepth);

    static bool ffmpegAvailable();
};
