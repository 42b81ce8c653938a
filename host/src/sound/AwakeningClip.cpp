#include "sound/AwakeningClip.h"

#include "sound/WavFormat.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ruvo::sound {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The clip climbs to its top at this share of its length and then resolves into a chord.
constexpr double kClimbEnd = 0.85;
constexpr double kRoot = 73.42;                              // D2: the drone starts here ...
constexpr double kChord[] = {293.66, 369.99, 440.0, 587.33}; // ... and ends on D major
constexpr int kPentatonic[] = {0, 2, 4, 7, 9};

// A detuned pair of soft saw tones (plus a sub octave) gliding up three octaves.
void addDrone(std::vector<double> &mix, double total)
{
    const int n = int(mix.size());
    const double detune[] = {1.0, 1.006, 0.5};
    const double gain[] = {1.0, 0.8, 0.6};
    double phase[] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i) {
        const double p = double(i) / n;
        const double climb = std::min(p / kClimbEnd, 1.0);
        const double freq = kRoot * std::pow(2.0, 3.0 * std::pow(climb, 1.3));
        const double brightness = 0.35 + 0.65 * climb;
        const double level = (0.20 + 0.18 * p) * smoothstep(0.0, 3.0 / total, p);
        double v = 0.0;
        for (int k = 0; k < 3; ++k) {
            phase[k] = std::fmod(phase[k] + kTwoPi * freq * detune[k] / kClipSampleRate, kTwoPi);
            double s = std::sin(phase[k]);
            for (int h = 2; h <= 4; ++h)
                s += brightness * std::sin(h * phase[k]) / h;
            v += gain[k] * s;
        }
        mix[i] += level * v / 3.0;
    }
}

// Bell notes walking up a pentatonic scale, closer together as the climb goes on.
void addArpeggio(std::vector<double> &mix, double total)
{
    const int n = int(mix.size());
    const int noteSamples = int(1.2 * kClipSampleRate);
    double onset = 1.0;
    for (int k = 0; onset < total * kClimbEnd; ++k) {
        const double p = onset / total;
        const int semitones = kPentatonic[k % 5] + 12 * ((k / 5) % 2) + (p > 0.45 ? 12 : 0);
        const double freq = kChord[0] * std::pow(2.0, semitones / 12.0);
        const double level = 0.10 + 0.16 * p;
        const int start = int(onset * kClipSampleRate);
        for (int j = 0; j < noteSamples && start + j < n; ++j) {
            const double t = double(j) / kClipSampleRate;
            const double envelope = std::min(t / 0.006, 1.0) * std::exp(-t / 0.30);
            const double ph = kTwoPi * freq * t;
            mix[start + j] += level * envelope * (std::sin(ph) + 0.35 * std::sin(2 * ph) + 0.1 * std::sin(3 * ph));
        }
        onset += 0.45 - 0.33 * p;
    }
}

// Noise through a low-pass filter that opens up: the "whoosh" of a riser.
void addWhoosh(std::vector<double> &mix)
{
    const int n = int(mix.size());
    std::uint32_t seed = 0x5eed1234u;
    double low = 0.0;
    for (int i = 0; i < n; ++i) {
        const double p = double(i) / n;
        seed = seed * 1664525u + 1013904223u;
        const double white = double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
        const double cutoff = 200.0 + 2800.0 * std::min(p / kClimbEnd, 1.0) * std::min(p / kClimbEnd, 1.0);
        low += (1.0 - std::exp(-kTwoPi * cutoff / kClipSampleRate)) * (white - low);
        const double level = p < kClimbEnd ? 0.05 + 0.12 * p : 0.152 * std::exp(-(p - kClimbEnd) * 40.0);
        mix[i] += level * low;
    }
}

// The arrival: a D major chord swelling in where the climb ends.
void addChord(std::vector<double> &mix)
{
    const int n = int(mix.size());
    const int start = int(n * kClimbEnd);
    for (int i = start; i < n; ++i) {
        const double t = double(i - start) / kClipSampleRate;
        const double swell = smoothstep(0.0, 1.0, t) * 0.30;
        double v = 0.0;
        for (double f : kChord)
            v += std::sin(kTwoPi * f * t) + 0.3 * std::sin(kTwoPi * 2.0 * f * t);
        mix[i] += swell * v / 4.0;
    }
}

} // namespace

QByteArray synthesizeAwakeningSamples()
{
    const int n = kClipDataBytes / 2;
    const double total = double(n) / kClipSampleRate;
    std::vector<double> mix(std::size_t(n), 0.0);
    addDrone(mix, total);
    addArpeggio(mix, total);
    addWhoosh(mix);
    addChord(mix);

    // Gentle saturation, a short fade-in against a click and a long fade-out to silence.
    double peak = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kClipSampleRate;
        const double fadeIn = std::min(t / 0.02, 1.0);
        const double fadeOut = 0.5 + 0.5 * std::cos(std::numbers::pi * smoothstep(total - 1.6, total, t));
        mix[i] = std::tanh(1.2 * mix[i]) * fadeIn * fadeOut;
        peak = std::max(peak, std::abs(mix[i]));
    }
    const double scale = peak > 0.0 ? 0.8 * 32767.0 / peak : 0.0;
    QByteArray pcm(kClipDataBytes, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        const auto sample = std::int16_t(std::lround(std::clamp(mix[i] * scale, -32767.0, 32767.0)));
        qToLittleEndian(sample, pcm.data() + 2 * i);
    }
    return pcm;
}

const QByteArray &awakeningClip()
{
    static const QByteArray clip = wavFile(synthesizeAwakeningSamples(), kClipSampleRate, 1);
    return clip;
}

} // namespace ruvo::sound
