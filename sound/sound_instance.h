#pragma once
// TSoundInstance: the handle Play returns; it controls one playing stream.
// Dropping the handle does not stop the sound.
#include <memory>

class TSound;
class TSoundStream;
class TSoundCallBack;

class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
 public:
  TSoundInstance(std::shared_ptr<TSoundStream> stream, std::weak_ptr<TSound> sound);
  ~TSoundInstance();

  // The callback is told (SoundDone) when this instance's sound has ended,
  // whether it played out or was stopped. Held weakly.
  void SetCallBack(const std::shared_ptr<TSoundCallBack>& callback);
  // True until the stream has ended or was stopped.
  bool IsPlaying() const;
  void Stop();
  void Pause(bool paused);
  bool IsPaused() const;
  // Whether the whole sound was written to the device at once.
  bool IsOneShot() const;
  // The sound it was started from; empty once that sound is destroyed.
  std::shared_ptr<TSound> GetSound() const { return sound_.lock(); }
  TSoundStream* GetStream() const { return stream_.get(); }
  const std::shared_ptr<TSoundStream>& StreamRef() const { return stream_; }

 private:
  friend class TSound;
  std::shared_ptr<TSoundStream> stream_;
  std::weak_ptr<TSound> sound_;
};
