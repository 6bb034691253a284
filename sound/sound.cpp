/*
 * Loads sounds into shared TSound objects cached by the asset manager, and starts, stops and
 * chains their playback. Get turns a name into a cached sound or builds a data source for it. Play
 * and QueueNext open a per-stream source, then, under the sound manager's lock, wrap it in a
 * spooler and a stream and return a TSoundInstance that controls that stream. A sound's TSoundData
 * keeps weak references to its instances, and a callback keeps weak references to the streams
 * whose follow-ups it requested, so that destroying the callback cancels them.
 */
#include "sound/sound.h"

#include <cstdio>
#include <cstdlib>

#include "app/log.h"
#include "res/asset_loader.h"
#include "res/asset_manager.h"
#include "sound/sound_callback.h"
#include "sound/sound_data_source.h"
#include "sound/sound_instance.h"
#include "sound/sound_manager.h"
#include "sound/sound_stream.h"
#include "sound/stream_spooler.h"

namespace {

// The length requested for each stream's device buffer; Play compares a sound's duration with the
// length the stream reports back, not with this value.
constexpr float kBufferSeconds = 2.0f;

// The source a new stream of `sound` reads: the sound's own while no other
// stream reads it, else one of its own so that each stream decodes forward
// only. Sharing is the fallback when the bytes cannot be opened again.
std::shared_ptr<TSoundDataSource> StreamSource(const std::shared_ptr<TSoundDataSource>& shared) {
  // The argument is a reference and adds no count: when data_->source is the only owner the count
  // is 1, and that play reads the sound's own source.
  if (shared.use_count() <= 1) return shared;
  std::shared_ptr<TSoundDataSource> own = shared->ForNewStream();
  return own ? own : shared;
}

// Splits "name?query" and applies a "group=" value from the query.
std::string SplitQuery(const std::string& name, int& group) {
  // "a.ogg?group=3" gives "a.ogg" and group 3; a name without '?', or a query without "group=",
  // leaves `group` as it was, and a non-numeric value sets 0.
  size_t q = name.find('?');
  if (q == std::string::npos) return name;
  std::string query = name.substr(q + 1);
  size_t at = query.find("group=");
  if (at != std::string::npos) group = std::atoi(query.c_str() + at + 6);
  return name.substr(0, q);
}

// "a.ogg", 1, 3 gives "a.ogg;1;3"; 32 bytes hold both semicolons and any two int values.
std::string CacheKey(const std::string& file, int preload, int group) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ";%d;%d", preload, group);
  return file + suffix;
}

}  // namespace

// The address of the function-local static is distinct and stable for the whole run, so it serves
// as the class id.
TAssetClassId TSound::ClassId() {
  static const char id = 0;
  return &id;
}

TSound::~TSound() {
  // Streams hold the source through their spoolers, so playing instances
  // finish; this sound's own reference goes now.
  if (data_) data_->source.reset();
}

std::shared_ptr<TSound> TSound::Get(const std::string& name, bool preload, int group) {
  if (name.empty()) return nullptr;
  std::string file = SplitQuery(name, group);
  // The preload flag and the group are part of the key, so one file can be cached as several
  // independent sounds.
  std::string key = CacheKey(file, preload ? 1 : 0, group);
  TAssetManager* assets = GetAssetManager();
  if (assets) {
    if (auto cached = AssetCast<TSound>(assets->Find(key))) return cached;
  }
  std::shared_ptr<TSoundDataSource> source = BuildSource(file, !preload);
  if (!source) {
    Log("TSound::Get: No valid sound file found: %s", file.c_str());
    return nullptr;
  }
  auto sound = std::make_shared<TSound>();
  sound->data_ = std::make_shared<TSoundData>();
  sound->data_->fileName = file;
  sound->data_->group = group;
  sound->data_->source = std::move(source);
  if (assets) assets->Register(key, sound);
  return sound;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop) {
  if (!data_ || !data_->source) {
    Log("Play of uninitialized sound");
    return nullptr;
  }
  TSoundManager* manager = TSoundManager::Get();
  if (!manager) {
    Log("No Sound Manager");
    return nullptr;
  }
  // Made before taking the lock: opening a decoder reads the file.
  std::shared_ptr<TSoundDataSource> source = StreamSource(data_->source);
  std::lock_guard<std::recursive_mutex> lock(manager->Mutex());
  auto stream = std::make_shared<TSoundStream>(manager, std::make_unique<TStreamSpooler>(source), data_,
                                               data_->group, loop);
  auto instance = std::make_shared<TSoundInstance>(
      stream, std::static_pointer_cast<TSound>(std::shared_ptr<TAsset>(weak_from_this().lock())));
  stream->SetInstance(instance);
  data_->instances.push_back(instance);
  // 16 bits per sample matches the PCM every source delivers; when no buffer can be made the
  // stream still starts, only never as a one-shot.
  bool buffered = stream->CreateBuffer(source->GetSampleRate(), source->GetChannels(), 16, kBufferSeconds);
  // A sound that fits in the buffer is written once; looping ones always
  // stream so the wrap stays seamless.
  bool oneShot = buffered && !loop && source->GetDuration() < stream->BufferSeconds();
  // E.g. a 1.5 s clip against a 2 s buffer is a one-shot; a 3 s clip, or any looping one, keeps
  // streaming.
  manager->AddStream(stream);
  stream->Start(oneShot);
  return instance;
}

void TSound::Stop(const std::shared_ptr<TSoundInstance>& instance) {
  if (!instance) return;
  // The instance is stopped even when this sound has no data; the loop then drops it together with
  // any expired entries.
  instance->Stop();
  if (!data_) return;
  auto& list = data_->instances;
  for (auto it = list.begin(); it != list.end();) {
    auto live = it->lock();
    if (!live || live == instance) it = list.erase(it);
    else ++it;
  }
}

std::shared_ptr<TSoundInstance> TSound::QueueNext(const std::shared_ptr<TSoundInstance>& instance,
                                                  const std::shared_ptr<TSound>& next) {
  if (!instance || !next || !next->data_ || !next->data_->source) return nullptr;
  TSoundManager* manager = TSoundManager::Get();
  if (!manager) return nullptr;
  std::shared_ptr<TSoundDataSource> source = StreamSource(next->data_->source);
  std::lock_guard<std::recursive_mutex> lock(manager->Mutex());
  const std::shared_ptr<TSoundStream>& stream = instance->StreamRef();
  // The follower drives the same stream as `instance`; the stream decides which of them is
  // current, and only the current one can stop or pause it.
  auto follower = std::make_shared<TSoundInstance>(stream, next);
  std::shared_ptr<TSoundCallBack> requester = stream->CurrentCallBack();
  if (!stream->QueueNext(std::make_unique<TStreamSpooler>(source), next->data_, follower, requester))
    return nullptr;
  // Recording the stream lets the requester's destructor cancel the queued sound; with no callback
  // watching, nothing records the request.
  if (requester) requester->pending_.push_back(stream);
  // The follower is listed under `next`, whose sound it plays, not under the stream's first sound.
  next->data_->instances.push_back(follower);
  return follower;
}

double TSound::GetDuration() const { return data_ && data_->source ? data_->source->GetDuration() : 0.0; }

const std::string& TSound::GetFileName() const {
  static const std::string empty;
  return data_ ? data_->fileName : empty;
}

size_t TSound::LiveInstanceCount() {
  if (!data_) return 0;
  auto& list = data_->instances;
  for (auto it = list.begin(); it != list.end();) it = it->expired() ? list.erase(it) : it + 1;
  return list.size();
}

TSoundInstance::TSoundInstance(std::shared_ptr<TSoundStream> stream, std::weak_ptr<TSound> sound)
    : stream_(std::move(stream)), sound_(std::move(sound)) {}

TSoundInstance::~TSoundInstance() = default;

void TSoundInstance::SetCallBack(const std::shared_ptr<TSoundCallBack>& callback) {
  if (stream_) stream_->SetCallBack(this, callback);
}

bool TSoundInstance::IsPlaying() const {
  return stream_ && !stream_->IsStopped() && stream_->IsCurrentInstance(this);
}

void TSoundInstance::Stop() {
  // Once another instance is current on the stream, this handle's Stop and Pause do nothing, while
  // IsPaused and IsOneShot still report the shared stream.
  if (stream_ && stream_->IsCurrentInstance(this)) stream_->Stop(true);
}

void TSoundInstance::Pause(bool paused) {
  if (stream_ && stream_->IsCurrentInstance(this)) stream_->Pause(paused);
}

bool TSoundInstance::IsPaused() const { return stream_ && stream_->IsPaused(); }

bool TSoundInstance::IsOneShot() const { return stream_ && stream_->IsOneShot(); }

TSoundCallBack::~TSoundCallBack() {
  for (auto& weak : pending_)
    if (auto stream = weak.lock()) stream->CancelQueued(this);
}

void RegisterSoundAssetLoader() {
  TAssetLoader loader;
  loader.classId = TSound::ClassId();
  // Sounds named in asset maps are preloaded; without a "group=" query they
  // keep group -1. The key is the one TSound::Get gives them.
  loader.cacheKey = [](const std::string& file, const std::string& query) {
    int group = -1;
    SplitQuery(file + query, group);
    return CacheKey(file, 1, group);
  };
  loader.load = [](const std::string& fileWithQuery) -> std::shared_ptr<TAsset> {
    // The group is passed as -1 so that only a "group=" query sets it, which matches the cache key
    // above.
    return TSound::Get(fileWithQuery, true, -1);
  };
  RegisterAssetLoader("ogg spx", loader);
}
