/*
 * Plays one sound in one of three ways: through a device buffer used as a ring of two halves,
 * through a buffer written once for a one-shot, or with no buffer by timing the sound's duration
 * on a clock. Start fills the buffer and starts it. Service is then called repeatedly; it picks
 * the half the cursor has left, and FillHalf refills that half from the spooler, switching to a
 * queued spooler where the current sound runs out. End stops playback, and the callbacks of
 * finished sounds gather in endedCallbacks_ until TakeCallBacks or TakeEndedCallBacks hands them
 * out. CreateBuffer must run before Start for there to be a device buffer.
 */
#include "sound/sound_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "app/log.h"
#include "platform/time.h"
#include "sound/sound.h"
#include "sound/sound_callback.h"
#include "sound/sound_instance.h"
#include "sound/sound_manager.h"
#include "sound/stream_spooler.h"

namespace {
// Reported with device failures; the output gives a text, not a code.
constexpr unsigned kDeviceFailure = 0x80004005u;

// With no manager the lock is empty, so calls on a detached stream lock nothing. The mutex is
// recursive, so code run while it is held, such as the manager's EndStream from Stop, can take it
// again on the same thread.
std::unique_lock<std::recursive_mutex> LockOf(TSoundManager* manager) {
  if (!manager) return {};
  return std::unique_lock<std::recursive_mutex>(manager->Mutex());
}
}  // namespace

TSoundStream::TSoundStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler,
                           std::shared_ptr<TSoundData> data, int group, bool loop)
    : manager_(manager), spooler_(std::move(spooler)), data_(std::move(data)), group_(group), loop_(loop) {}

TSoundStream::~TSoundStream() = default;

bool TSoundStream::CreateBuffer(int sampleRate, int channels, int bits, float seconds) {
  auto lock = LockOf(manager_);
  if (!manager_ || !manager_->IsInitialized() || !manager_->Output()) return false;
  if (bits != 16 || (channels != 1 && channels != 2) || sampleRate <= 0 || !(seconds > 0.0f)) return false;
  // Only 16-bit mono or stereo gets here, so a block is 2 or 4 bytes. For example, 44100 Hz stereo
  // gives 176400 bytes per second, and 2.0 s gives 352800 bytes.
  const uint64_t block = static_cast<uint64_t>(channels * bits / 8);
  const double bytesPerSecond = static_cast<double>(sampleRate) * static_cast<double>(block);
  double wanted = std::round(bytesPerSecond * seconds);
  // The cap keeps the size within uint32_t and is itself a multiple of 8.
  uint64_t bytes = wanted >= 0x0FFFFFF8 ? 0x0FFFFFF8 : static_cast<uint64_t>(wanted);
  // Rounding up to a multiple of 8, with 8 as the minimum, keeps each half a multiple of 4, so
  // both halves hold whole stereo frames. For example, 22050 Hz mono for 0.5 s wants 22050 bytes
  // and gets 22056.
  bytes = std::max<uint64_t>((bytes + 7) / 8 * 8, 8);
  std::string error;
  platform::AudioFormat format{sampleRate, channels, bits};
  buffer_ = manager_->Output()->CreateBuffer(format, static_cast<uint32_t>(bytes), error);
  if (!buffer_) {
    Log("DX Error: %s (0x%x), File %s, Line %d", error.c_str(), kDeviceFailure, __FILE_NAME__, __LINE__);
    return false;
  }
  bufferBytes_ = static_cast<uint32_t>(bytes);
  // This is recomputed from the rounded size, so 22056 bytes at 44100 bytes per second report
  // about 0.50014 s.
  bufferSeconds_ = static_cast<float>(static_cast<double>(bytes) / bytesPerSecond);
  return true;
}

void TSoundStream::Start(bool oneShot) {
  auto lock = LockOf(manager_);
  // A stream starts at most once and never after it has stopped.
  if (stopped_ || started_) return;
  started_ = true;
  // oneShot is ignored without a buffer, so a clock-only stream is never a one-shot.
  oneShot_ = oneShot && buffer_;
  if (manager_) manager_->ApplyVolume(*this);
  if (buffer_) {
    buffer_->SetPosition(0);
    if (oneShot_) {
      scratch_.resize(bufferBytes_);
      uint32_t written = 0;
      // The whole sound goes in with one unlooped fill. written marks where the sound stops, which
      // Service compares with the play position; Fill leaves the rest of the buffer as zeros.
      if (spooler_) spooler_->Fill(bufferBytes_, scratch_.data(), written, false);
      else std::memset(scratch_.data(), 0, bufferBytes_);
      oneShotBytes_ = written;
      moreData_ = false;
      buffer_->Write(0, scratch_.data(), bufferBytes_);
    } else {
      // Both halves at once: the first service pass then has a whole half
      // of play time to come.
      FillHalf(1);
      FillHalf(2);
    }
  }
  // A stream started while sound is disabled begins muted, which ApplyPlayState treats like a
  // pause.
  muted_ = manager_ && !manager_->IsSoundEnabled();
  // The clock restarts from zero here, and ApplyPlayState starts it only if the stream actually
  // runs.
  clockHeld_ = 0;
  clockRunning_ = false;
  ApplyPlayState();
}

void TSoundStream::Pause(bool paused) {
  auto lock = LockOf(manager_);
  if (stopped_ || paused_ == paused) return;
  paused_ = paused;
  // The manager reapplies the volume before a resumed stream plays again.
  if (!paused && manager_) manager_->ApplyVolume(*this);
  ApplyPlayState();
}

void TSoundStream::SetMuted(bool muted) {
  auto lock = LockOf(manager_);
  if (stopped_ || muted_ == muted) return;
  muted_ = muted;
  // As in Pause, the manager reapplies the volume before an unmuted stream plays again.
  if (!muted && manager_) manager_->ApplyVolume(*this);
  ApplyPlayState();
}

void TSoundStream::SetVolume(float volume) {
  auto lock = LockOf(manager_);
  volume = std::clamp(volume, 0.0f, 1.0f);
  // std::clamp returns a NaN unchanged because every comparison with it is false, so NaN has to be
  // caught after clamping.
  if (std::isnan(volume)) volume = 0.0f;
  volume_ = volume;
  if (!buffer_) return;
  // Step through a neighbouring value so the device always sees a change.
  float nudge = volume < 0.5f ? volume + 0.05f : volume - 0.05f;
  buffer_->SetVolume(VolumeToAttenuation(nudge));
  buffer_->SetVolume(VolumeToAttenuation(volume));
}

int32_t TSoundStream::DeviceVolume() const {
  auto lock = LockOf(manager_);
  // Without a buffer the attenuation is computed from the stored volume, so a value exists before
  // any device buffer does.
  return buffer_ ? buffer_->Volume() : VolumeToAttenuation(volume_);
}

void TSoundStream::Stop(bool moveToFinished) {
  auto lock = LockOf(manager_);
  if (stopped_) return;
  // End runs before the manager is told, so the stream is already stopped when EndStream sees it.
  End();
  if (manager_) manager_->EndStream(this, moveToFinished);
}

void TSoundStream::End() {
  stopped_ = true;
  if (buffer_) buffer_->Stop();
  if (clockRunning_) {
    // The frozen play time stays readable through ElapsedMs; a negative difference counts as zero.
    clockHeld_ += static_cast<uint32_t>(std::max<int32_t>(0, platform::TimeDiff(platform::TimeGetTime(), clockStart_)));
    clockRunning_ = false;
  }
  spooler_.reset();
  // A queued follow-up that never started is over too: its callback is told
  // with the others when the stream is released.
  if (!nextCallback_.expired()) endedCallbacks_.push_back(nextCallback_);
  // The follow-up's spooler, data, instance and requester are dropped along with it.
  nextCallback_.reset();
  nextInstance_.reset();
  nextSpooler_.reset();
  nextData_.reset();
  nextRequester_ = nullptr;
}

uint32_t TSoundStream::ElapsedMs() const {
  uint32_t ms = clockHeld_;
  // This reads the clock without locking; it is called from End and Service, which run under the
  // lock.
  if (clockRunning_) ms += static_cast<uint32_t>(std::max<int32_t>(0, platform::TimeDiff(platform::TimeGetTime(), clockStart_)));
  return ms;
}

void TSoundStream::ApplyPlayState() {
  // The device plays only while the stream is started, not stopped, not paused and not muted;
  // otherwise the clock is frozen and the buffer stopped.
  const bool run = started_ && !stopped_ && !paused_ && !muted_;
  const uint32_t now = platform::TimeGetTime();
  if (run && !clockRunning_) {
    clockStart_ = now;
    clockRunning_ = true;
  } else if (!run && clockRunning_) {
    clockHeld_ += static_cast<uint32_t>(std::max<int32_t>(0, platform::TimeDiff(now, clockStart_)));
    clockRunning_ = false;
  }
  if (!buffer_) return;
  // A ring is played with true and a one-shot with false.
  if (run) buffer_->Play(!oneShot_);
  else buffer_->Stop();
}

void TSoundStream::SwitchToQueued() {
  // The finished sound's callback is kept for release, and the queued sound's callback, spooler,
  // data and instance become current.
  if (!callback_.expired()) endedCallbacks_.push_back(callback_);
  callback_ = std::move(nextCallback_);
  nextCallback_.reset();
  spooler_ = std::move(nextSpooler_);
  data_ = std::move(nextData_);
  instance_ = nextInstance_;
  nextInstance_.reset();
  nextRequester_ = nullptr;
  // The follow-up's play time counts from the switch; clockRunning_ is left as it was.
  clockHeld_ = 0;
  clockStart_ = platform::TimeGetTime();
}

void TSoundStream::FillHalf(int half) {
  // Half 1 is the first half, at offset 0, and half 2 starts at n. With a 352800-byte buffer each
  // half is 176400 bytes.
  const uint32_t n = bufferBytes_ / 2;
  const uint32_t offset = half == 1 ? 0 : n;
  scratch_.resize(n);
  // The previous sound already ended in an earlier half, so the queued one begins at the start of
  // this half.
  if (!moreData_ && nextSpooler_) {
    SwitchToQueued();
    moreData_ = true;
  }
  if (!moreData_ || !spooler_) {
    std::memset(scratch_.data(), 0, n);
    // Silence counts down what is still to be heard, and Service checks that count before each
    // fill.
    remainingBytes_ -= n;
  } else {
    uint32_t written = 0;
    bool more = spooler_->Fill(n, scratch_.data(), written, loop_);
    while (!more && nextSpooler_) {
      // The current sound ends inside this half: the queued one follows
      // directly after its last sample.
      SwitchToQueued();
      uint32_t added = 0;
      // The follow-up fills the rest of the half after the bytes already written; the loop repeats
      // if it also ends before the half is full.
      more = spooler_->Fill(n - written, scratch_.data() + written, added, loop_);
      written += added;
    }
    if (!more) {
      moreData_ = false;
      // What is left to hear once the next half is due: this half's sound,
      // which starts playing then, counted through one more due half.
      remainingBytes_ = static_cast<int64_t>(written) + n;
    }
  }
  buffer_->Write(offset, scratch_.data(), n);
  lastHalf_ = half;
}

bool TSoundStream::Service(bool initial) {
  auto lock = LockOf(manager_);
  // A stream that has not started yet reports that it is still alive.
  if (stopped_ || !started_) return !stopped_;
  if (!buffer_) {
    // A looping clock-only stream never ends, and while the clock is stopped (paused or muted) the
    // stream just waits.
    if (!clockRunning_ || loop_) return true;
    double duration = spooler_ ? spooler_->GetDuration() : 0.0;
    // For example, a 3.2 s sound ends once the clock has run for more than 3200 ms.
    if (ElapsedMs() <= duration * 1000.0) return true;
    if (nextSpooler_) {
      SwitchToQueued();
      clockRunning_ = true;
      return true;
    }
    End();
    return false;
  }
  if (paused_ || muted_) return true;
  // This is reached only while the stream should be running, so a buffer that is not playing has
  // ended.
  if (!buffer_->IsPlaying()) {
    // A one-shot played out; a ring stopping on its own is a device fault.
    End();
    return false;
  }
  uint32_t play = 0, write = 0;
  buffer_->GetPositions(play, write);
  if (oneShot_) {
    // The buffer is longer than the sound: it has ended once the play
    // position has passed the last sample written.
    if (play < oneShotBytes_) return true;
    End();
    return false;
  }
  const uint32_t middle = bufferBytes_ / 2;
  int due = 0;
  // A write position in the first half means the device is still playing that half, so the second
  // half is free; a play position past the middle frees the first half.
  if (write < middle) due = 2;
  else if (play > middle) due = 1;
  // The half filled last is not filled again until the other one has been, so each half is written
  // once per pass of the cursor.
  if (due == lastHalf_) due = 0;
  if (due == 0) return true;
  // The stream ends only when no sound and no follow-up remain and what is left fits within the
  // half now starting.
  if (!moreData_ && !nextSpooler_ && remainingBytes_ - static_cast<int64_t>(middle) < 1) {
    End();
    return false;
  }
  FillHalf(due);
  return true;
}

bool TSoundStream::QueueNext(std::unique_ptr<TStreamSpooler> spooler, std::shared_ptr<TSoundData> data,
                             std::weak_ptr<TSoundInstance> instance, std::weak_ptr<TSoundCallBack> requester) {
  auto lock = LockOf(manager_);
  // A one-shot cannot take a follow-up because its buffer is never refilled, and only one
  // follow-up can wait at a time.
  if (!spooler || stopped_ || oneShot_ || nextSpooler_) return false;
  nextSpooler_ = std::move(spooler);
  nextData_ = std::move(data);
  nextInstance_ = std::move(instance);
  auto req = requester.lock();
  // Only the address is kept, for CancelQueued to compare against; an expired requester is stored
  // as null.
  nextRequester_ = req.get();
  return true;
}

void TSoundStream::CancelQueued(const TSoundCallBack* requester) {
  auto lock = LockOf(manager_);
  // Only the requester that queued the follow-up can drop it.
  if (!nextSpooler_ || nextRequester_ != requester) return;
  nextSpooler_.reset();
  nextData_.reset();
  nextInstance_.reset();
  nextCallback_.reset();
  nextRequester_ = nullptr;
}

void TSoundStream::SetCallBack(const TSoundInstance* instance, std::weak_ptr<TSoundCallBack> callback) {
  auto lock = LockOf(manager_);
  // A callback for the queued follow-up's instance is held back until SwitchToQueued makes it
  // current.
  if (nextSpooler_ && instance && nextInstance_.lock().get() == instance) {
    nextCallback_ = std::move(callback);
    return;
  }
  callback_ = std::move(callback);
}

std::vector<std::shared_ptr<TSoundCallBack>> TSoundStream::TakeEndedCallBacks() {
  auto lock = LockOf(manager_);
  std::vector<std::shared_ptr<TSoundCallBack>> out;
  for (auto& weak : endedCallbacks_)
    if (auto cb = weak.lock()) out.push_back(std::move(cb));
  endedCallbacks_.clear();
  return out;
}

std::vector<std::shared_ptr<TSoundCallBack>> TSoundStream::TakeCallBacks() {
  auto lock = LockOf(manager_);
  // Callbacks of earlier finished sounds come first, then the current sound's callback, which is
  // cleared so it is told only once.
  std::vector<std::shared_ptr<TSoundCallBack>> out = TakeEndedCallBacks();
  if (auto cb = callback_.lock()) out.push_back(std::move(cb));
  callback_.reset();
  return out;
}

bool TSoundStream::IsStopped() const {
  auto lock = LockOf(manager_);
  return stopped_;
}

std::shared_ptr<TSoundCallBack> TSoundStream::CurrentCallBack() const {
  auto lock = LockOf(manager_);
  return callback_.lock();
}

bool TSoundStream::IsCurrentInstance(const TSoundInstance* instance) const {
  auto lock = LockOf(manager_);
  return instance_.lock().get() == instance;
}

void TSoundStream::ReleaseDevice() {
  auto lock = LockOf(manager_);
  // Only the buffer goes and stopped_ is untouched, so a stream that is still running takes
  // Service's clock path from then on.
  buffer_.reset();
}

void TSoundStream::Detach() {
  // Detach takes no lock; afterwards manager_ is null, so later calls lock nothing.
  if (!stopped_) End();
  buffer_.reset();
  manager_ = nullptr;
}
