/*
 * Keeps a process-wide list of source builders keyed by file extension, guarded by one mutex, and
 * uses a name's extension to pick the builder that makes a sound's data source.
 */
#include "sound/sound_data_source.h"

#include <mutex>
#include <utility>
#include <vector>

#include "app/settings.h"

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::shared_ptr<TSoundDataSourceBuilder>>> builders;
};

Registry& Builders() {
  // Allocated once and never destroyed, so the registry stays valid during static destruction.
  static auto* registry = new Registry;
  return *registry;
}

}  // namespace

void RegisterSoundDataSourceBuilder(const std::string& extension, std::unique_ptr<TSoundDataSourceBuilder> builder) {
  Registry& r = Builders();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto& entry : r.builders) {
    if (entry.first == extension) {
      entry.second = std::move(builder);
      return;
    }
  }
  r.builders.emplace_back(extension, std::move(builder));
}

void UnregisterSoundDataSourceBuilders() {
  Registry& r = Builders();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.builders.clear();
}

bool HasSoundDataSourceBuilder(const std::string& extension) {
  Registry& r = Builders();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto& entry : r.builders)
    if (entry.first == extension) return true;
  return false;
}

std::shared_ptr<TSoundDataSource> BuildSource(const std::string& name, bool streaming) {
  std::vector<std::pair<std::string, std::shared_ptr<TSoundDataSourceBuilder>>> builders;
  {
    Registry& r = Builders();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Copied under the lock so that Create runs without it; the shared_ptrs keep each builder
    // alive even if the registry is cleared meanwhile.
    builders = r.builders;
  }
  size_t dot = name.rfind('.');
  size_t slash = name.find_last_of("/\\");
  std::string extension;
  // A dot before the last slash is not an extension: "dir.v/file" gives "", while "a.b/c.OGG"
  // gives "ogg" once the loop below lowers it.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) extension = name.substr(dot + 1);
  // Virtual names are case-insensitive: "A.OGG" is an Ogg file.
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // A matching builder's answer is final, even when empty; the other builders are tried only when
  // no builder matches.
  for (auto& entry : builders)
    if (entry.first == extension) return entry.second->Create(name, streaming);
  for (auto& entry : builders)
    if (auto source = entry.second->Create(name, streaming)) return source;
  return nullptr;
}

bool ShouldDecodeIntoMemory(double durationSeconds) {
  // E.g. 1.5 s gives true; 10 s gives true only with the setting.
  return durationSeconds < 2.0 || GetSettingFlag("keepogguncompressed");
}
