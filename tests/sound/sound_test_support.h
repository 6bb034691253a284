#pragma once
// Tones, WAV files, encoded fixtures and measurements for the sound tests.
// Fixtures are encoded at test time with oggenc and speexenc into a scratch
// folder; tests that need them skip when the encoders are missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace soundtest {

std::string ScratchDir();
bool HaveEncoders();

// A sine of `freq` Hz, `seconds` long, in `channels` channels (stereo gets
// the same tone on both), at `amplitude` (0..1 of full scale).
std::vector<int16_t> Tone(double freq, double seconds, int rate, int channels, double amplitude = 0.5);
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels);
// 16-bit PCM of a WAV file; false when it is not one.
bool ReadWav(const std::string& path, std::vector<int16_t>& samples, int& rate, int& channels);

// Encodes a tone and returns the file's path ("" when the encoder failed).
std::string EncodeOgg(const std::string& name, double freq, double seconds, int rate, int channels);
std::string EncodeSpeex(const std::string& name, double freq, double seconds, int rate, int channels,
                        const std::string& extraArgs = std::string());

// Rewrites an Ogg Speex file packet by packet; `edit` may change any
// packet (index 0 is the header, 1 the comments).
using PacketEdit = void (*)(int index, std::string& packet);
bool RepackSpeex(const std::string& in, const std::string& out, PacketEdit edit);

// Measurements on one channel of interleaved samples.
struct Span {
  size_t first = 0;  // first frame louder than the threshold
  size_t last = 0;   // one past the last such frame
  bool any = false;
};
Span Audible(const std::vector<int16_t>& s, int channels, int channel, int threshold = 300);
double Frequency(const std::vector<int16_t>& s, int channels, int channel, size_t from, size_t to, int rate);
double Rms(const std::vector<int16_t>& s, int channels, int channel, size_t from, size_t to);
// The longest run of frames, inside [from, to), whose samples all stay
// within ±threshold: a gap in a tone shows up as a long quiet run.
size_t LongestQuietRun(const std::vector<int16_t>& s, int channels, int channel, size_t from, size_t to,
                       int threshold = 300);

}  // namespace soundtest
