/*
 * Keeps the process-wide map from file type to loader, created on first use and never freed.
 * Registering and unregistering split their argument on whitespace, and a type keeps only the
 * loader registered for it last.
 */
#include "res/asset_loader.h"

#include <map>
#include <sstream>

namespace {
std::map<std::string, TAssetLoader>& Loaders() {
  static auto* loaders = new std::map<std::string, TAssetLoader>;
  return *loaders;
}
}  // namespace

void RegisterAssetLoader(const std::string& types, TAssetLoader loader) {
  std::istringstream in(types);
  std::string type;
  while (in >> type) Loaders()[type] = loader;
}

void UnregisterAssetLoader(const std::string& types) {
  std::istringstream in(types);
  std::string type;
  while (in >> type) Loaders().erase(type);
}

const TAssetLoader* FindAssetLoader(const std::string& type) {
  auto it = Loaders().find(type);
  return it == Loaders().end() ? nullptr : &it->second;
}
