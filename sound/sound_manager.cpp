/*
 * Runs the process-wide sound manager. A background thread wakes every 50 ms and, at most once per
 * 500 ms, pumps the output and refills each live stream under the recursive lock. Ended streams
 * move to a finished list, and the main thread's ReleaseFinished detaches them and calls their
 * callbacks outside the lock. Volume, pause, mute and stop calls walk the live list under the same
 * lock.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/log.h"
#include "platform/time.h"
#include "sound/sound_callback.h"
#include "sound/sound_stream.h"

namespace {
// Set by each constructor; cleared only by the destructor of the manager it names.
std::atomic<TSoundManager*> gManager{nullptr};
// Reported with device failures; the output gives a text, not a code.
constexpr unsigned kDeviceFailure = 0x80004005u;
constexpr int32_t kServiceIntervalMs = 500;
constexpr auto kThreadSleep = std::chrono::milliseconds(50);
}  // namespace

int32_t VolumeToAttenuation(float volume) {
  // `!(volume > 0)` also catches NaN. 0.5 gives lround(-2500) = -2500, and 1.5 is clamped to 1 and
  // gives 0.
  if (!(volume > 0.0f)) return -10000;
  volume = std::min(volume, 1.0f);
  return static_cast<int32_t>(std::lround(-5000.0 * (1.0 - volume)));
}

TSoundManager::TSoundManager() { gManager = this; }

TSoundManager::~TSoundManager() {
  // From here on Play finds no manager, also from the callbacks told below.
  TSoundManager* self = this;
  // Clears the pointer only if it still names this manager, so destroying an older manager leaves
  // a newer one in place.
  gManager.compare_exchange_strong(self, nullptr);
  // The thread is joined before mutex_ is taken, because its Update pass takes mutex_ and would
  // block the join.
  StopThread();
  std::list<std::shared_ptr<TSoundStream>> live, finished;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    live.swap(streams_);
    finished.swap(finished_);
    // Instances may still hold streams: they become inert and let go of
    // their device buffers before the output goes.
    for (auto& s : live) s->Detach();
    for (auto& s : finished) s->Detach();
    output_.reset();
    initialized_ = false;
  }
  // Callbacks of streams that were on the finished list are told here, after the lock is released.
  for (auto& s : finished)
    for (auto& cb : s->TakeCallBacks()) cb->SoundDone(s.get());
}

TSoundManager* TSoundManager::Get() { return gManager; }

bool TSoundManager::Init() {
  if (initialized_) return true;
  std::string error;
  std::unique_ptr<platform::AudioOutput> output = platform::CreateSdlAudioOutput(error);
  if (!output) {
    // The thread starts even without a device, so streams keep advancing in time.
    StartThread();
    Log("DX Error: %s (0x%x), File %s, Line %d", error.c_str(), kDeviceFailure, __FILE_NAME__, __LINE__);
    return false;
  }
  return Init(std::move(output));
}

bool TSoundManager::Init(std::unique_ptr<platform::AudioOutput> output) {
  if (initialized_) return true;
  StartThread();
  if (!output) {
    Log("DX Error: %s (0x%x), File %s, Line %d", "no audio output", kDeviceFailure, __FILE_NAME__, __LINE__);
    return false;
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  output_ = std::move(output);
  initialized_ = true;
  return true;
}

void TSoundManager::StartThread() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Resetting the stamp makes the first pass wait a full interval.
  lastService_ = platform::TimeGetTime();
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> wakeLock(wakeMutex_);
    // Cleared under wakeMutex_ so that a restarted thread does not see an old stop request.
    stopRequest_ = false;
  }
  thread_ = std::thread([this] { ServiceThread(); });
}

void TSoundManager::StopThread() {
  {
    std::lock_guard<std::mutex> wakeLock(wakeMutex_);
    // Set under wakeMutex_, which the thread's wait predicate also reads, so the notify cannot be
    // missed.
    stopRequest_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TSoundManager::ServiceThread() {
  for (;;) {
    {
      std::lock_guard<std::mutex> wakeLock(wakeMutex_);
      if (stopRequest_) return;
    }
    Update(true);
    // A real wait, also on the virtual clock: sleeping through the platform
    // clock would move replay time from this thread.
    std::unique_lock<std::mutex> wakeLock(wakeMutex_);
    // True when woken by a stop request; false after 50 ms, which starts the next pass.
    if (wake_.wait_for(wakeLock, kThreadSleep, [this] { return stopRequest_; })) return;
  }
}

void TSoundManager::SetMasterVolume(float volume) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  masterVolume_ = volume;
  for (auto& s : streams_) ApplyVolume(*s);
}

float TSoundManager::GetMasterVolume() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return masterVolume_;
}

void TSoundManager::SetGroupVolume(int group, float volume) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  groupVolumes_[group] = volume;
  for (auto& s : streams_) ApplyVolume(*s);
}

float TSoundManager::GetGroupVolume(int group) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = groupVolumes_.find(group);
  // Master 0.8 with group 0.5 gives 0.4; a group with no volume of its own gives 0.8.
  return it == groupVolumes_.end() ? masterVolume_ : masterVolume_ * it->second;
}

void TSoundManager::ApplyVolume(TSoundStream& stream) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // mutex_ is recursive, so GetGroupVolume's own lock nests here; master 1 with group 1.5 gives
  // 1.5, clamped to 1.
  stream.SetVolume(std::clamp(GetGroupVolume(stream.Group()), 0.0f, 1.0f));
}

void TSoundManager::PauseAll(bool paused, int group) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (auto& s : streams_)
    if (group == -1 || s->Group() == group) s->Pause(paused);
}

void TSoundManager::StopGroup(int group) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<std::shared_ptr<TSoundStream>> matching;
  for (auto& s : streams_)
    if (group == -1 || s->Group() == group) matching.push_back(s);
  // Matches are copied out first, so streams_ is not iterated while each Stop runs.
  for (auto& s : matching) s->Stop(true);
}

void TSoundManager::SetSoundEnabled(bool enabled) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  soundEnabled_ = enabled;
  for (auto& s : streams_) s->SetMuted(!enabled);
}

bool TSoundManager::IsSoundEnabled() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return soundEnabled_;
}

void TSoundManager::AddStream(const std::shared_ptr<TSoundStream>& stream) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  streams_.push_back(stream);
}

void TSoundManager::EndStream(TSoundStream* stream, bool moveToFinished) {
  std::shared_ptr<TSoundStream> ended;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = std::find_if(streams_.begin(), streams_.end(), [&](auto& s) { return s.get() == stream; });
    // A stream no longer in the live list is ignored, so a second call for it does nothing.
    if (it == streams_.end()) return;
    ended = *it;
    streams_.erase(it);
    if (moveToFinished) {
      finished_.push_back(ended);
      return;
    }
  }
  // Released after the lock is dropped, because Release calls callbacks.
  Release(ended);
}

void TSoundManager::Release(const std::shared_ptr<TSoundStream>& stream) {
  auto callbacks = stream->TakeCallBacks();
  // Out of every list now, so only its instances still reach it: they must
  // not reach back to a manager that may be gone by then.
  stream->Detach();
  for (auto& cb : callbacks) cb->SoundDone(stream.get());
}

void TSoundManager::Update(bool moveFinished) {
  std::vector<std::shared_ptr<TSoundStream>> released;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    uint32_t now = platform::TimeGetTime();
    // E.g. with the last pass at 1000 ms, a wake at 1400 sees a difference of 400 and does
    // nothing, while one at 1550 runs the pass.
    if (platform::TimeDiff(now, lastService_) <= kServiceIntervalMs) return;
    lastService_ = now;
    if (output_) output_->Pump();
    for (auto it = streams_.begin(); it != streams_.end();) {
      // A false answer means the stream has ended, so it leaves the live list.
      if ((*it)->Service(false)) {
        ++it;
        continue;
      }
      if (moveFinished) finished_.push_back(*it);
      else released.push_back(*it);
      it = streams_.erase(it);
    }
  }
  for (auto& s : released) Release(s);
}

void TSoundManager::ReleaseFinished() {
  std::list<std::shared_ptr<TSoundStream>> finished;
  std::vector<std::pair<std::shared_ptr<TSoundStream>, std::vector<std::shared_ptr<TSoundCallBack>>>> switched;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    finished.swap(finished_);
    for (auto& s : streams_) {
      auto callbacks = s->TakeEndedCallBacks();
      // Live streams can also hand over callbacks for a sound that ended while the stream goes on;
      // such a stream stays live.
      if (!callbacks.empty()) switched.emplace_back(s, std::move(callbacks));
    }
  }
  // Callbacks run without the lock, so they may start or stop sounds.
  for (auto& s : finished) Release(s);
  for (auto& [stream, callbacks] : switched)
    for (auto& cb : callbacks) cb->SoundDone(stream.get());
}

size_t TSoundManager::LiveStreamCount() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return streams_.size();
}

size_t TSoundManager::FinishedStreamCount() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return finished_.size();
}
