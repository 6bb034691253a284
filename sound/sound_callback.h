#pragma once
// TSoundCallBack: told on the main thread when a sound it watches has ended
// (see TSoundManager::ReleaseFinished). It also owns the follow-up requests
// made with TSound::QueueNext on the instances it watches, and cancels them
// when it is destroyed.
#include <memory>
#include <vector>

class TSoundStream;

class TSoundCallBack {
 public:
  virtual ~TSoundCallBack();
  // `ended` is the stream whose sound ended (compare with
  // TSoundInstance::GetStream).
  virtual void SoundDone(TSoundStream* ended) = 0;

 private:
  friend class TSound;
  // Streams that continue with a queued sound on this callback's behalf.
  std::vector<std::weak_ptr<TSoundStream>> pending_;
};
