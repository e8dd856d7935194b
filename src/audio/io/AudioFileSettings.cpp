/*
 * Names the codings as short lower-case strings and builds linear PCM settings from plain values.
 */
#include "audio/io/AudioFileSettings.h"

QString toString(AudioFormatId id)
{
    switch (id) {
    case AudioFormatId::linearPcm: return "lpcm";
    case AudioFormatId::mpegLayer3: return "mp3";
    case AudioFormatId::mpeg4Aac: return "aac";
    case AudioFormatId::appleLossless: return "alac";
    case AudioFormatId::flac: return "flac";
    case AudioFormatId::vorbis: return "vorbis";
    case AudioFormatId::opus: return "opus";
    case AudioFormatId::other: return "other";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about an unhandled one.
    return "other";
}

AudioFileSettings AudioFileSettings::linearPcm(double sampleRate, int channels, int bitDepth, bool isFloat)
{
    AudioFileSettings s;
    s.formatId = AudioFormatId::linearPcm;
    s.sampleRate = sampleRate;
    s.channels = channels;
    // Float overrides the depth asked for: 24 with isFloat set becomes 32.
    s.bitDepth = isFloat ? 32 : bitDepth;
    s.isFloat = isFloat;
    return s;
}
