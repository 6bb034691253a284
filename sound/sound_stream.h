#pragma once
// TSoundStream: one playing sound. A device buffer of about two seconds is
// played as a ring and refilled half by half from a spooler; a sound that
// fits in the buffer is written once and played once (a one-shot). Without
// an audio device the stream only keeps time and ends after the sound's
// duration.
//
// Every public operation takes the sound manager's lock. A stream whose
// manager is gone does nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_output.h"

class TSoundManager;
class TStreamSpooler;
class TSoundCallBack;
class TSoundInstance;
struct TSoundData;

class TSoundStream {
 public:
  TSoundStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, std::shared_ptr<TSoundData> data,
               int group, bool loop);
  ~TSoundStream();
  TSoundStream(const TSoundStream&) = delete;
  TSoundStream& operator=(const TSoundStream&) = delete;

  // Creates the device buffer (`bits` must be 16); false without a device or
  // when the device refuses (logged).
  bool CreateBuffer(int sampleRate, int channels, int bits, float seconds);
  void Start(bool oneShot);
  void Pause(bool paused);
  void SetMuted(bool muted);
  // Volume 0..1, mapped to the device's attenuation.
  void SetVolume(float volume);
  // Ends the stream; the manager moves it to its finished list (or releases
  // it at once).
  void Stop(bool moveToFinished);
  // One refill pass; false when the stream has ended.
  bool Service(bool initial);
  // Takes `spooler` as the continuation after the current sound; false when
  // the stream cannot take one.
  bool QueueNext(std::unique_ptr<TStreamSpooler> spooler, std::shared_ptr<TSoundData> data,
                 std::weak_ptr<TSoundInstance> instance, std::weak_ptr<TSoundCallBack> requester);
  // Drops a continuation that `requester` asked for.
  void CancelQueued(const TSoundCallBack* requester);

  int Group() const { return group_; }
  bool IsLooping() const { return loop_; }
  bool IsOneShot() const { return oneShot_; }
  bool IsPaused() const { return paused_; }
  bool IsMuted() const { return muted_; }
  bool IsStopped() const;
  bool HasBuffer() const { return buffer_ != nullptr; }
  uint32_t BufferBytes() const { return bufferBytes_; }
  float BufferSeconds() const { return bufferSeconds_; }
  int32_t DeviceVolume() const;

  // Manager side.
  // The callback of `instance`'s sound: the current one, or the queued
  // follow-up's (it takes over at the switch).
  void SetCallBack(const TSoundInstance* instance, std::weak_ptr<TSoundCallBack> callback);
  std::shared_ptr<TSoundCallBack> CurrentCallBack() const;
  void SetInstance(std::weak_ptr<TSoundInstance> instance) { instance_ = std::move(instance); }
  // The callbacks of sounds that ended before a switch to a queued sound;
  // taken (and cleared) by ReleaseFinished, so each is told once.
  std::vector<std::shared_ptr<TSoundCallBack>> TakeEndedCallBacks();
  bool IsCurrentInstance(const TSoundInstance* instance) const;
  float Volume() const { return volume_; }
  // The callbacks to tell when this stream is released.
  std::vector<std::shared_ptr<TSoundCallBack>> TakeCallBacks();
  // Destroys the device buffer (main thread).
  void ReleaseDevice();
  // The manager is going away: the stream becomes inert.
  void Detach();

 private:
  void FillHalf(int half);
  void SwitchToQueued();
  uint32_t ElapsedMs() const;
  void ApplyPlayState();
  void End();

  TSoundManager* manager_;
  std::unique_ptr<TStreamSpooler> spooler_;
  std::unique_ptr<TStreamSpooler> nextSpooler_;
  std::shared_ptr<TSoundData> data_;
  std::shared_ptr<TSoundData> nextData_;
  std::weak_ptr<TSoundInstance> instance_;
  std::weak_ptr<TSoundInstance> nextInstance_;
  std::weak_ptr<TSoundCallBack> callback_;
  std::weak_ptr<TSoundCallBack> nextCallback_;
  std::vector<std::weak_ptr<TSoundCallBack>> endedCallbacks_;
  const TSoundCallBack* nextRequester_ = nullptr;
  std::unique_ptr<platform::AudioBuffer> buffer_;
  std::vector<uint8_t> scratch_;
  uint32_t bufferBytes_ = 0;
  float bufferSeconds_ = 0.0f;
  bool moreData_ = true;
  bool oneShot_ = false;
  int64_t remainingBytes_ = 0;
  uint32_t oneShotBytes_ = 0;  // how much of a one-shot buffer holds sound
  int lastHalf_ = 0;
  int group_;
  bool loop_;
  bool paused_ = false;
  bool muted_ = false;
  bool stopped_ = false;
  bool started_ = false;
  float volume_ = 1.0f;
  // Play time without a device: the clock runs while the stream plays.
  uint32_t clockStart_ = 0;
  uint32_t clockHeld_ = 0;  // milliseconds accumulated before the last pause
  bool clockRunning_ = false;
};
