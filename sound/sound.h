#pragma once
// TSound: a loadable sound (an Ogg Vorbis or Speex file), shared through the
// asset cache under "%s;%d;%d" (file name, preload flag, group). Each Play
// starts a stream of its own.
#include <memory>
#include <string>
#include <vector>

#include "res/asset.h"

class TSoundDataSource;
class TSoundInstance;
class TSoundCallBack;

struct TSoundData {
  std::string fileName;  // as resolved, without query
  int group = 0;
  std::shared_ptr<TSoundDataSource> source;
  std::vector<std::weak_ptr<TSoundInstance>> instances;
};

class TSound : public TAsset {
 public:
  static TAssetClassId ClassId();
  const char* GetClassName() const override { return "TSound"; }
  bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
  ~TSound() override;

  // A "?group=N" query in `name` overrides `group`. A live cached sound
  // under the same key is returned; otherwise the file is opened (streamed
  // from the file unless `preload`). Empty (and one log line) when there is
  // no playable file.
  static std::shared_ptr<TSound> Get(const std::string& name, bool preload, int group);

  // Starts a stream; empty (and one log line) when the sound has no data or
  // there is no sound manager.
  std::shared_ptr<TSoundInstance> Play(bool loop = false);
  // Stops that instance's stream and forgets the instance.
  void Stop(const std::shared_ptr<TSoundInstance>& instance);
  // When `instance`'s current sound ends, its stream continues with `next`
  // without a gap. Returns the instance that then controls the stream (it
  // belongs to `next`), or empty when the stream cannot take a follow-up
  // (stopped, played as a one-shot, or already has one). The request is
  // kept by the callback watching `instance`, if any, and cancelled when
  // that callback is destroyed.
  static std::shared_ptr<TSoundInstance> QueueNext(const std::shared_ptr<TSoundInstance>& instance,
                                                   const std::shared_ptr<TSound>& next);

  double GetDuration() const;
  int GetGroup() const { return data_ ? data_->group : 0; }
  const std::string& GetFileName() const;
  // Live instances of this sound (expired ones are dropped).
  size_t LiveInstanceCount();
  const std::shared_ptr<TSoundData>& Data() const { return data_; }

 private:
  std::shared_ptr<TSoundData> data_;
};

// Registers the loader the asset maps use for "ogg" and "spx" files.
void RegisterSoundAssetLoader();
