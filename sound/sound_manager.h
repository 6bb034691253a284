#pragma once
// TSoundManager: owns the audio output and the service thread that keeps
// every playing stream fed; keeps the master volume and one volume per
// sound group, and pauses, resumes, mutes or stops all streams or a group.
//
// One manager exists per application. Its state, every stream and every
// source are guarded by one lock (TSoundManagerMutex), taken by the main
// thread's calls and by the service thread for one pass at a time.
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/audio_output.h"

class TSoundStream;

class TSoundManager {
 public:
  // The newest manager becomes the process-wide one (Get) until destroyed.
  TSoundManager();
  ~TSoundManager();
  TSoundManager(const TSoundManager&) = delete;
  TSoundManager& operator=(const TSoundManager&) = delete;

  // The process-wide manager, or null.
  static TSoundManager* Get();

  // Starts the service thread and opens the default audio device (SDL2).
  // On failure logs "DX Error: ..." and returns false; sounds then keep
  // time without being heard. True at once when already initialised.
  bool Init();
  // The same with a given output (the null output for headless runs and
  // tests). A null `output` fails like a missing device.
  bool Init(std::unique_ptr<platform::AudioOutput> output);
  bool IsInitialized() const { return initialized_; }
  platform::AudioOutput* Output() const { return output_.get(); }

  void SetMasterVolume(float volume);
  float GetMasterVolume() const;
  void SetGroupVolume(int group, float volume);
  // Master volume × the group's volume (the master alone for a group
  // without its own).
  float GetGroupVolume(int group) const;

  // Pauses or resumes every stream of `group` (-1: all); resuming re-applies
  // the volumes.
  void PauseAll(bool paused, int group = -1);
  // Stops every stream of `group` (-1: all); their callbacks are told at the
  // next ReleaseFinished.
  void StopGroup(int group);
  // Mutes or unmutes every stream and remembers the state for new streams.
  void SetSoundEnabled(bool enabled);
  bool IsSoundEnabled() const;

  // The service pass (run by the thread): nothing until more than 500 ms
  // have passed since the last pass, then every stream is refilled; ended
  // streams go to the finished list (`moveFinished`) or are released at once.
  void Update(bool moveFinished);
  // Main thread, every idle pass: releases finished streams and tells their
  // callbacks that their sounds ended.
  void ReleaseFinished();

  size_t LiveStreamCount() const;
  size_t FinishedStreamCount() const;
  std::recursive_mutex& Mutex() const { return mutex_; }

  // Stream side.
  void AddStream(const std::shared_ptr<TSoundStream>& stream);
  // Takes `stream` out of the live list; to the finished list or released.
  void EndStream(TSoundStream* stream, bool moveToFinished);
  void ApplyVolume(TSoundStream& stream) const;

 private:
  void ServiceThread();
  void StartThread();
  void StopThread();
  static void Release(const std::shared_ptr<TSoundStream>& stream);

  mutable std::recursive_mutex mutex_;
  bool initialized_ = false;
  bool soundEnabled_ = true;
  uint32_t lastService_ = 0;
  std::unique_ptr<platform::AudioOutput> output_;
  std::list<std::shared_ptr<TSoundStream>> streams_;
  std::list<std::shared_ptr<TSoundStream>> finished_;
  float masterVolume_ = 1.0f;
  std::map<int, float> groupVolumes_;
  std::thread thread_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool stopRequest_ = false;
};

// Volume 0..1 to hundredths of a decibel: 0 is silence (-10000), anything
// above 0 is -5000 × (1 − v).
int32_t VolumeToAttenuation(float volume);
