/*
 * Builds and inspects the audio fixtures used by the sound tests. Tone makes interleaved 16-bit
 * samples. WriteWav and ReadWav move those samples through canonical PCM WAV files. EncodeOgg and
 * EncodeSpeex write such a WAV into the per-process scratch folder and hand it to the command-line
 * encoders through the shell. RepackSpeex splits an Ogg stream's pages into packets, lets a
 * callback rewrite each packet and pages them out again. The measuring functions work on one
 * channel of interleaved samples, reading frame i of channel c at index i × channels + c.
 */
#include "sound_test_support.h"

#include <ogg/ogg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace soundtest {
namespace {

// Little-endian writers, as RIFF expects. Put16 appends the low byte first, so 0x1234 becomes the
// bytes 34 12; Put32 is two Put16 calls, low half first.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Reads a little-endian value at byte offset `at`. Each byte goes through uint8_t first, so chars
// above 0x7F do not sign-extend into the higher bits.
uint32_t Get32(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// True only when the shell ran the command and the command exited with status 0.
bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

// The folder is made once per process and then reused. The pid in its name keeps concurrent test
// processes apart, and an empty LK_TEST_TMP counts as unset.
std::string ScratchDir() {
  static std::string dir = [] {
    const char* tmp = std::getenv("LK_TEST_TMP");
    std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
    std::filesystem::path p = base / ("sound_" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}

bool HaveEncoders() {
  // The shell probe runs once and its result is cached; both encoders must be found for this to be
  // true.
  static bool have = Run("command -v oggenc >/dev/null 2>&1 && command -v speexenc >/dev/null 2>&1");
  return have;
}

std::vector<int16_t> Tone(double freq, double seconds, int rate, int channels, double amplitude) {
  // For example, 0.5 s at 8000 Hz gives 4000 frames, which is 8000 samples in stereo.
  size_t frames = static_cast<size_t>(std::lround(seconds * rate));
  std::vector<int16_t> out(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    // At amplitude 0.5 the peak is lround(16383.5) = 16384.
    double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * freq * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c) out[i * channels + c] = static_cast<int16_t>(std::lround(v));
  }
  return out;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels) {
  std::string bytes = "RIFF";
  // Data size in bytes: two per sample, with every channel counted.
  uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  // The RIFF size counts everything after this field: 36 bytes for "WAVE", the fmt chunk and the
  // data header, plus the data. One second of mono at 8000 Hz has 16000 data bytes, writes 16036
  // here and makes a 16044-byte file.
  Put32(bytes, 36 + data);
  bytes += "WAVEfmt ";
  // A 16-byte fmt body, followed by format tag 1 for integer PCM.
  Put32(bytes, 16);
  Put16(bytes, 1);
  Put16(bytes, static_cast<uint32_t>(channels));
  Put32(bytes, static_cast<uint32_t>(rate));
  // Byte rate and block align follow from 16-bit samples: 8000 Hz stereo gives 32000 bytes per
  // second and 4 bytes per frame.
  Put32(bytes, static_cast<uint32_t>(rate * channels * 2));
  Put16(bytes, static_cast<uint32_t>(channels * 2));
  Put16(bytes, 16);
  bytes += "data";
  Put32(bytes, data);
  for (int16_t s : samples) Put16(bytes, static_cast<uint16_t>(s));
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

bool ReadWav(const std::string& path, std::vector<int16_t>& samples, int& rate, int& channels) {
  std::ifstream in(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file shorter than the 44-byte canonical header cannot hold both a format chunk and data.
  if (s.size() < 44 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return false;
  size_t at = 12;
  bool haveFormat = false;
  // Walks the chunks from offset 12. A chunk whose size runs past the end of the file is cut to
  // what remains, so a truncated file still yields its samples.
  while (at + 8 <= s.size()) {
    std::string id = s.substr(at, 4);
    uint32_t size = Get32(s, at + 4);
    size_t body = at + 8;
    if (body + size > s.size()) size = static_cast<uint32_t>(s.size() - body);
    if (id == "fmt ") {
      channels = Get16(s, body + 2);
      rate = static_cast<int>(Get32(s, body + 4));
      // Only 16 bits per sample is accepted. A data chunk met before an accepted fmt chunk is
      // stepped over like any other chunk.
      haveFormat = Get16(s, body + 14) == 16;
    } else if (id == "data" && haveFormat) {
      // An odd trailing byte is dropped by size / 2.
      samples.resize(size / 2);
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(Get16(s, body + 2 * i));
      return true;
    }
    // Chunks are padded to even length, so a 7-byte chunk advances 8 bytes past its body.
    at = body + size + (size & 1);
  }
  return false;
}

// Fixtures are cached by name. When the .ogg already exists it is returned without encoding,
// whatever the other arguments are, so each distinct tone needs its own name.
std::string EncodeOgg(const std::string& name, double freq, double seconds, int rate, int channels) {
  std::string wav = ScratchDir() + "/" + name + ".wav";
  std::string ogg = ScratchDir() + "/" + name + ".ogg";
  if (std::filesystem::exists(ogg)) return ogg;
  if (!WriteWav(wav, Tone(freq, seconds, rate, channels), rate, channels)) return "";
  if (!Run("oggenc -Q -q 4 -o '" + ogg + "' '" + wav + "'")) return "";
  return ogg;
}

std::string EncodeSpeex(const std::string& name, double freq, double seconds, int rate, int channels,
                        const std::string& extraArgs) {
  std::string wav = ScratchDir() + "/" + name + ".wav";
  std::string spx = ScratchDir() + "/" + name + ".spx";
  if (std::filesystem::exists(spx)) return spx;
  if (!WriteWav(wav, Tone(freq, seconds, rate, channels), rate, channels)) return "";
  // --stereo is added only for two channels. extraArgs go into the command unquoted, so several
  // options can be passed in one string.
  std::string stereo = channels == 2 ? " --stereo" : "";
  if (!Run("speexenc --quiet" + stereo + " " + extraArgs + " '" + wav + "' '" + spx + "' >/dev/null 2>&1"))
    return "";
  return spx;
}

bool RepackSpeex(const std::string& in, const std::string& out, PacketEdit edit) {
  // The whole file goes into the sync layer as one buffer, so every complete page is available to
  // the loop below.
  std::ifstream file(in, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ogg_sync_state sync;
  ogg_stream_state input, output;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), buffer);
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
  bool started = false;
  std::string result;
  ogg_page page;
  ogg_packet packet;
  int index = 0;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    // Both streams take the first page's serial number, so the rewritten file keeps the same
    // serial.
    if (!started) {
      ogg_stream_init(&input, ogg_page_serialno(&page));
      ogg_stream_init(&output, ogg_page_serialno(&page));
      started = true;
    }
    ogg_stream_pagein(&input, &page);
    while (ogg_stream_packetout(&input, &packet) == 1) {
      std::string data(reinterpret_cast<char*>(packet.packet), static_cast<size_t>(packet.bytes));
      edit(index, data);
      // The copy keeps the packet's granule position, packet number and begin/end-of-stream flags;
      // only the body is replaced. libogg copies the body on packetin, so `data` may go away
      // afterwards.
      ogg_packet copy = packet;
      copy.packet = reinterpret_cast<unsigned char*>(data.data());
      copy.bytes = static_cast<long>(data.size());
      ogg_stream_packetin(&output, &copy);
      // Headers sit on pages of their own, as the encoder writes them.
      bool flush = index < 2;
      // ogg_stream_flush forces out whatever is buffered, however small. ogg_stream_pageout
      // returns a page only once libogg counts it as full. Either way the loop drains every page
      // that is ready.
      while (flush ? ogg_stream_flush(&output, &page) : ogg_stream_pageout(&output, &page)) {
        result.append(reinterpret_cast<char*>(page.header), static_cast<size_t>(page.header_len));
        result.append(reinterpret_cast<char*>(page.body), static_cast<size_t>(page.body_len));
      }
      ++index;
    }
  }
  if (started) {
    // Audio packets still buffered leave on final pages here; without this flush the tail of the
    // stream would not be written.
    while (ogg_stream_flush(&output, &page)) {
      result.append(reinterpret_cast<char*>(page.header), static_cast<size_t>(page.header_len));
      result.append(reinterpret_cast<char*>(page.body), static_cast<size_t>(page.body_len));
    }
    ogg_stream_clear(&input);
    ogg_stream_clear(&output);
  }
  ogg_sync_clear(&sync);
  std::ofstream o(out, std::ios::binary);
  o << result;
  // Also false when no page was found, for example for an empty or non-Ogg input, even though an
  // empty output file has been written.
  return started && static_cast<bool>(o);
}

Span Audible(const std::vector<int16_t>& s, int channels, int channel, int threshold) {
  Span span;
  // Trailing samples that do not fill a whole frame are ignored.
  size_t frames = s.size() / channels;
  // With threshold 300, samples 0, 500, 0, 400 give first 1 and last 4.
  for (size_t i = 0; i < frames; ++i) {
    if (std::abs(s[i * channels + channel]) > threshold) {
      if (!span.any) span.first = i;
      span.any = true;
      span.last = i + 1;
    }
  }
  return span;
}

// Counts rising zero crossings (negative to non-negative) in [from, to), then divides the periods
// between the first and last crossing by the samples they span. Ten crossings 48 samples apart at
// 48000 Hz span 432 samples, giving 9 × 48000 / 432 = 1000 Hz. Fewer than two crossings give 0.
double Frequency(const std::vector<int16_t>& s, int channels, int channel, size_t from, size_t to, int rate) {
  size_t crossings = 0;
  size_t firstCross = 0, lastCross = 0;
  for (size_t i = from + 1; i < to; ++i) {
    int a = s[(i - 1) * channels + channel], b = s[i * channels + channel];
    if (a < 0 && b >= 0) {
      if (crossings == 0) firstCross = i;
      lastCross = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return static_cast<double>(crossings - 1) * rate / static_cast<double>(lastCross - firstCross);
}

double Rms(const std::vector<int16_t>& s, int channels, int channel, size_t from, size_t to) {
  // An empty or inverted range gives 0 instead of dividing by zero.
  if (to <= from) return 0.0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) {
    double v = s[i * channels + channel];
    sum += v * v;
  }
  // A square wave of ±1000 gives 1000; a sine of peak A gives about 0.707 A.
  return std::sqrt(sum / static_cast<double>(to - from));
}

size_t LongestQuietRun(const std::vector<int16_t>& s, int channels, int channel, size_t from, size_t to,
                       int threshold) {
  size_t best = 0, run = 0;
  for (size_t i = from; i < to; ++i) {
    if (std::abs(s[i * channels + channel]) <= threshold) {
      // run counts consecutive quiet frames and restarts at any louder one; best keeps the longest
      // run seen.
      best = std::max(best, ++run);
    } else {
      run = 0;
    }
  }
  return best;
}

}  // namespace soundtest
