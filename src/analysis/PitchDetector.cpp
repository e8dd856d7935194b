/*
 * Turns a stretch of samples into a frequency, and a frequency into a note name with its offset in
 * cents. The samples are windowed and transformed, the strongest bin in the searched range is kept
 * if it stands well above the average, and its neighbours then place the peak between bins. The
 * note lookup accepts the optional frequency as it comes, so no pitch gives no note. The transform
 * plan and the window are built on first use and shared between calls, while every call has its
 * own buffers.
 */
#include "analysis/PitchDetector.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

constexpr int fftSize = 4096;
constexpr int binCount = fftSize / 2;

// FFTW's planner keeps global state; only execution may run on several threads at once.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};

// Planning costs more than a transform of this size; one plan serves every call. Never
// destroyed: it lives as long as the process.
fftwf_plan sharedPlan()
{
    static const fftwf_plan plan = [] {
        // Needed only while planning: later transforms pass their own arrays, so these may be
        // freed once the plan exists.
        std::unique_ptr<float, FftwFree> in(fftwf_alloc_real(fftSize));
        std::unique_ptr<fftwf_complex, FftwFree> out(fftwf_alloc_complex(binCount + 1));
        if (!in || !out)
            return fftwf_plan(nullptr);
        std::lock_guard lock(plannerMutex());
        return fftwf_plan_dft_r2c_1d(fftSize, in.get(), out.get(), FFTW_ESTIMATE);
    }();
    return plan;
}

const std::vector<float>& hannWindow()
{
    static const std::vector<float> window = [] {
        std::vector<float> w(fftSize);
        // Dividing by fftSize, not fftSize - 1, gives the periodic form: 0 at n = 0 and exactly 1
        // at n = 2048.
        for (int n = 0; n < fftSize; ++n)
            w[n] = float(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * n / fftSize)));
        return w;
    }();
    return window;
}

// Magnitudes of the 2048 packed bins: bin 0 carries DC and Nyquist together.
std::optional<std::vector<float>> magnitudes(std::span<const float> samples)
{
    std::unique_ptr<float, FftwFree> in(fftwf_alloc_real(fftSize));
    std::unique_ptr<fftwf_complex, FftwFree> out(fftwf_alloc_complex(binCount + 1));
    if (!in || !out)
        return std::nullopt;
    const fftwf_plan plan = sharedPlan();
    if (!plan)
        return std::nullopt;

    const std::vector<float>& window = hannWindow();
    // Samples past 4096 are ignored and a shorter input is padded with zeros; the window keeps its
    // full length either way.
    const size_t count = std::min<size_t>(samples.size(), fftSize);
    for (size_t n = 0; n < fftSize; ++n)
        in.get()[n] = n < count ? samples[n] * window[n] : 0.0f;
    // Executing one plan on other arrays is thread-safe; their alignment matches the
    // planning arrays', as all come from fftwf_alloc.
    fftwf_execute_dft_r2c(plan, in.get(), out.get());

    const fftwf_complex* bins = out.get();
    std::vector<float> magnitude(binCount);
    // Both bins are purely real for real input, so their real parts are enough.
    magnitude[0] = std::sqrt(bins[0][0] * bins[0][0] + bins[binCount][0] * bins[binCount][0]);
    for (int k = 1; k < binCount; ++k)
        magnitude[k] = std::sqrt(bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1]);
    return magnitude;
}

} // namespace

std::optional<double> detectFrequency(std::span<const float> samples, double sampleRate)
{
    if (!(sampleRate > 0) || !std::isfinite(sampleRate))
        return std::nullopt;
    const auto spectrum = magnitudes(samples);
    if (!spectrum)
        return std::nullopt;
    const std::vector<float>& magnitude = *spectrum;

    // Kept in floating point until known to be small: a tiny rate gives huge bin numbers.
    const double low = std::trunc(81920.0 / sampleRate);
    // The constants are 20 and 4000 Hz times the 4096 points. At 44100 Hz the range is bins 1 to
    // 371, each about 10.8 Hz wide.
    double high = std::trunc(16384000.0 / sampleRate);
    if (high >= binCount) {
        if (low >= binCount - 1)
            return std::nullopt;
        high = binCount - 1;
    } else if (low >= high) {
        return std::nullopt;
    }
    const int lowBin = int(low);
    const int highBin = int(high);

    int k = lowBin;
    // highBin itself is not searched, and on a tie the lower bin stays.
    for (int bin = lowBin + 1; bin < highBin; ++bin)
        if (magnitude[bin] > magnitude[k])
            k = bin;
    const float peak = magnitude[k];

    double sum = 0;
    for (float m : magnitude)
        sum += m;
    const float mean = float(sum / binCount);
    // The peak must exceed ten times the mean of all bins. Silence fails (0 < 0), and the negated
    // form also turns away NaN.
    if (!(10.0f * mean < peak))
        return std::nullopt;

    double refined = k;
    // A parabola through the peak and its two neighbours gives the fraction of a bin. Magnitudes
    // 6, 10, 8 give d = -6 and a shift of +0.17, so bin 41 at 44100 Hz reads about 443 Hz instead
    // of 441. A nearly flat trio keeps the whole bin, as the division would blow up.
    if (k >= 1 && k < binCount - 1) {
        const float y0 = magnitude[k - 1];
        const float y1 = magnitude[k];
        const float y2 = magnitude[k + 1];
        const float d = y2 + (y0 - 2.0f * y1);
        if (std::fabs(d) > 1e-10f)
            refined = k + 0.5 * double(y0 - y2) / double(d);
    }
    const double frequency = refined * sampleRate / fftSize;
    // Still needed after the bin limits: they are truncated, so bin 1 at 44100 Hz lies near 11 Hz,
    // below the range.
    if (frequency >= 20.0 && frequency <= 4000.0)
        return frequency;
    return std::nullopt;
}

std::optional<std::pair<QString, int>> noteForFrequency(std::optional<double> frequency)
{
    if (!frequency || !(*frequency > 0) || !std::isfinite(*frequency))
        return std::nullopt;
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Semitones on the MIDI scale, where 69 is A4. 450 Hz gives 69.39, hence note 69, "A4", and 39
    // cents.
    const double m = 69.0 + 12.0 * std::log2(*frequency / 440.0);
    const double n = std::round(m);
    // Keeps the names within C-1 to B10, and the index into the table from going negative.
    if (n < 0 || n > 143)
        return std::nullopt;
    const int note = int(n);
    const int cents = int(std::round((m - n) * 100.0));
    return std::pair{QString::fromLatin1(names[note % 12]) + QString::number(note / 12 - 1), cents};
}
