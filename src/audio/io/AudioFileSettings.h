#pragma once

#include <QString>

#include <optional>

// How the samples are coded in a file.
enum class AudioFormatId {
    linearPcm,
    mpegLayer3,
    mpeg4Aac,
    appleLossless,
    flac,
    vorbis,
    opus,
    other, // any other compressed coding (µ-law, ADPCM, …)
};

QString toString(AudioFormatId id);

// The format of an audio file: reported by readers, asked of writers.
struct AudioFileSettings {
    AudioFormatId formatId = AudioFormatId::linearPcm;
    double sampleRate = 44100;
    int channels = 2;
    // Bits per sample of linear PCM; absent for compressed codings.
    std::optional<int> bitDepth = 16;
    bool isFloat = false;
    bool isBigEndian = false;
    // Recorded as asked; WAV and AIFF always store frames interleaved.
    bool isNonInterleaved = false;

    bool operator==(const AudioFileSettings&) const = default;

    // Linear PCM at the given rate, channels and depth, little-endian, interleaved.
    static AudioFileSettings linearPcm(double sampleRate, int channels, int bitDepth, bool isFloat = false);
};
