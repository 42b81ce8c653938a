#pragma once
// The sound of the awakening window: a rising synth effect of about 20 s, made by our own
// code so that no recording has to ship with the program.
#include <QByteArray>

namespace ruvo::sound {

constexpr int kClipSampleRate = 16000;
constexpr int kClipDataBytes = 634864; // 317,432 mono 16-bit samples, about 19.8 s

// The whole RIFF/WAVE file, synthesised once on first use (safe from any thread).
const QByteArray &awakeningClip();

// The samples alone, as little-endian 16-bit mono PCM.
QByteArray synthesizeAwakeningSamples();

} // namespace ruvo::sound
