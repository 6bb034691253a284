// Decoding speed of the Ogg Vorbis and Speex sources, the spooler over a
// decoded sound, and the mixer with several buffers. The encoded tones are
// made with oggenc and speexenc at start-up; without them those benchmarks
// report an error and the others still run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "sound/mem_data_source.h"
#include "sound/ogg_data_source.h"
#include "sound/speex_data_source.h"
#include "sound/stream_spooler.h"

namespace {

std::vector<int16_t> Tone(double freq, double seconds, int rate, int channels) {
  size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> out(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[i * channels + c] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * freq * static_cast<double>(i) / rate));
  return out;
}

void WriteWav(const std::string& path, const std::vector<int16_t>& pcm, int rate, int channels) {
  std::ofstream out(path, std::ios::binary);
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
  out << "RIFF";
  put(36 + data, 4);
  out << "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(static_cast<uint32_t>(channels), 2);
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate * channels * 2), 4);
  put(static_cast<uint32_t>(channels * 2), 2);
  put(16, 2);
  out << "data";
  put(data, 4);
  out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(data));
}

// The encoded bytes of a 3-second tone, or "" when the encoder is missing.
std::string Encoded(const std::string& ext, int rate, int channels) {
  std::string base = "/tmp/lk_bench_sound_" + std::to_string(rate) + "_" + std::to_string(channels);
  WriteWav(base + ".wav", Tone(440, 3.0, rate, channels), rate, channels);
  std::string command = ext == "ogg" ? "oggenc -Q -o '" + base + ".ogg' '" + base + ".wav'"
                                     : "speexenc --quiet" + std::string(channels == 2 ? " --stereo" : "") + " '" +
                                           base + ".wav' '" + base + ".spx' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  std::ifstream in(base + "." + ext, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove((base + ".wav").c_str());
  std::remove((base + "." + ext).c_str());
  return bytes;
}

template <class Source>
void DecodeAll(benchmark::State& state, const std::string& bytes) {
  if (bytes.empty()) {
    state.SkipWithError("encoder missing");
    return;
  }
  std::vector<uint8_t> buffer(1 << 16);
  uint64_t decoded = 0;
  for (auto _ : state) {
    Source source;
    if (!source.OpenMemory(bytes)) {
      state.SkipWithError("fixture does not open");
      return;
    }
    uint64_t offset = 0;
    while (size_t got = source.Read(buffer.data(), offset, buffer.size())) offset += got;
    decoded += offset;
  }
  state.SetBytesProcessed(static_cast<int64_t>(decoded));
}

void BM_OggDecode(benchmark::State& state) {
  static const std::string bytes = Encoded("ogg", 44100, 2);
  DecodeAll<TOggDataSource>(state, bytes);
}
BENCHMARK(BM_OggDecode)->Unit(benchmark::kMillisecond);

void BM_SpeexDecode(benchmark::State& state) {
  static const std::string bytes = Encoded("spx", 16000, 1);
  DecodeAll<TSpeexDataSource>(state, bytes);
}
BENCHMARK(BM_SpeexDecode)->Unit(benchmark::kMillisecond);

// A half-buffer refill (one second of 44.1 kHz stereo) from a decoded
// 3-second sound, looping.
void BM_SpoolerFillLooping(benchmark::State& state) {
  static const std::string bytes = Encoded("ogg", 44100, 2);
  if (bytes.empty()) {
    state.SkipWithError("encoder missing");
    return;
  }
  TOggDataSource ogg;
  ogg.OpenMemory(bytes);
  auto mem = std::make_shared<TMemDataSource>(ogg);
  TStreamSpooler spooler(mem);
  std::vector<uint8_t> half(176400);
  for (auto _ : state) {
    uint32_t written = 0;
    spooler.Fill(static_cast<uint32_t>(half.size()), half.data(), written, true);
    benchmark::DoNotOptimize(half.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(half.size()));
}
BENCHMARK(BM_SpoolerFillLooping);

// What the service thread spends keeping 8 Vorbis streams fed: each stream's
// spooler refills one half-buffer (one second of 44.1 kHz stereo) by decoding
// its Ogg source. One iteration is one second of playback for all eight, so
// "core_share" (seconds of CPU per second of playback) is the share of one
// core the service thread needs.
void BM_ServiceEightVorbisStreams(benchmark::State& state) {
  static const std::string bytes = Encoded("ogg", 44100, 2);
  if (bytes.empty()) {
    state.SkipWithError("encoder missing");
    return;
  }
  std::vector<std::unique_ptr<TStreamSpooler>> spoolers;
  for (int i = 0; i < 8; ++i) {
    auto ogg = std::make_shared<TOggDataSource>();
    if (!ogg->OpenMemory(bytes)) {
      state.SkipWithError("fixture does not open");
      return;
    }
    spoolers.push_back(std::make_unique<TStreamSpooler>(ogg));
  }
  std::vector<uint8_t> half(176400);
  for (auto _ : state) {
    for (auto& spooler : spoolers) {
      uint32_t written = 0;
      spooler->Fill(static_cast<uint32_t>(half.size()), half.data(), written, true);
      benchmark::DoNotOptimize(half.data());
    }
  }
  state.counters["core_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ServiceEightVorbisStreams)->Unit(benchmark::kMillisecond);

// One device callback's worth (1024 frames) with N playing buffers, half of
// them 22050 Hz mono so the rate conversion is included.
void BM_MixerMix(benchmark::State& state) {
  auto mixer = std::make_shared<platform::AudioMixer>(false);
  std::vector<std::unique_ptr<platform::AudioBuffer>> buffers;
  for (int i = 0; i < state.range(0); ++i) {
    bool mono = i % 2 == 1;
    platform::AudioFormat format{mono ? 22050 : 44100, mono ? 1 : 2, 16};
    std::vector<int16_t> pcm = Tone(300 + 50 * i, 2.0, format.sampleRate, format.channels);
    std::string error;
    auto buffer = mixer->CreateBuffer(format, static_cast<uint32_t>(pcm.size() * 2), error);
    buffer->Write(0, pcm.data(), static_cast<uint32_t>(pcm.size() * 2));
    buffer->SetVolume(-600);
    buffer->Play(true);
    buffers.push_back(std::move(buffer));
  }
  std::vector<int16_t> out(2048);
  for (auto _ : state) {
    mixer->Mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_MixerMix)->Arg(1)->Arg(8)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
