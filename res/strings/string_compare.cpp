/*
 * Routes each engine string comparison either through a collation function exported by a loaded
 * library or through unsigned byte order. The choice lives in the atomic g_active, which every
 * comparison reads with acquire order. Install publishes a handler under a mutex and keeps it in a
 * list that is never freed. Every entry point first runs the one-time look-up of the default
 * library. That look-up therefore cannot run later and overwrite a choice made by
 * UseCollationLibrary or UseByteOrderCollation.
 */
#include "res/strings/string_compare.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/loadable_module.h"

namespace {

using CollateFunction = int (*)(const char*, const char*);

// Holds a loaded locale library and its collation function.
class TDllCollateHandler {
 public:
  // Keeps the module together with its function pointer, which is only usable while the module
  // stays open. Returns null when the library does not open or lacks the export.
  static std::unique_ptr<TDllCollateHandler> Load(const std::string& path) {
    std::unique_ptr<platform::LoadableModule> module = platform::LoadableModule::Open(path);
    if (!module) return nullptr;
    auto collate = module->Function<CollateFunction>("qmCollate");
    if (!collate) return nullptr;
    return std::unique_ptr<TDllCollateHandler>(new TDllCollateHandler(std::move(module), collate));
  }
  int Compare(const char* a, const char* b) const { return collate_(a, b); }

 private:
  TDllCollateHandler(std::unique_ptr<platform::LoadableModule> module, CollateFunction collate)
      : module_(std::move(module)), collate_(collate) {}
  std::unique_ptr<platform::LoadableModule> module_;
  CollateFunction collate_;
};

std::once_flag g_defaultLookup;
std::atomic<const TDllCollateHandler*> g_active{nullptr};
std::mutex g_handlersMutex;

// Every handler ever loaded; never destroyed, so a library stays loaded until
// exit and a comparison running on another thread never sees it unloaded.
std::vector<std::unique_ptr<TDllCollateHandler>>& Handlers() {
  // Allocated with new and never deleted, so the list and its handlers are not destroyed even at
  // static destruction.
  static auto* handlers = new std::vector<std::unique_ptr<TDllCollateHandler>>;
  return *handlers;
}

void Install(std::unique_ptr<TDllCollateHandler> handler) {
  std::lock_guard<std::mutex> lock(g_handlersMutex);
  // Moving the unique_ptr into the list does not move the handler object itself, so the published
  // pointer stays valid.
  g_active.store(handler.get(), std::memory_order_release);
  Handlers().push_back(std::move(handler));
}

void LookUpDefaultLibrary() {
  std::call_once(g_defaultLookup, [] {
    std::string path = platform::ExecutableFolder() + platform::SharedLibraryName("qmlocale.dll");
    if (auto handler = TDllCollateHandler::Load(path)) Install(std::move(handler));
  });
}

// memcmp orders by unsigned bytes. When the common prefix is equal, the shorter string comes
// first, so "ab" against "abc" gives -1.
int CompareBytes(const char* a, size_t an, const char* b, size_t bn) {
  int c = memcmp(a, b, an < bn ? an : bn);
  if (c != 0) return c;
  return an < bn ? -1 : an > bn ? 1 : 0;
}

}  // namespace

int CompareEngineStrings(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  LookUpDefaultLibrary();
  if (const TDllCollateHandler* h = g_active.load(std::memory_order_acquire)) return h->Compare(a, b);
  return CompareBytes(a, strlen(a), b, strlen(b));
}

int CompareEngineStrings(const std::string& a, const std::string& b) {
  LookUpDefaultLibrary();
  // The library receives c_str, so it sees each string only up to its first NUL. The byte path
  // below compares the full sizes.
  if (const TDllCollateHandler* h = g_active.load(std::memory_order_acquire)) return h->Compare(a.c_str(), b.c_str());
  return CompareBytes(a.data(), a.size(), b.data(), b.size());
}

bool UseCollationLibrary(const std::string& path) {
  LookUpDefaultLibrary();
  auto handler = TDllCollateHandler::Load(path);
  if (!handler) return false;
  Install(std::move(handler));
  return true;
}

void UseByteOrderCollation() {
  LookUpDefaultLibrary();
  // Handlers already loaded stay in the list, and their libraries stay loaded.
  g_active.store(nullptr, std::memory_order_release);
}

bool HasCollationLibrary() {
  LookUpDefaultLibrary();
  return g_active.load(std::memory_order_acquire) != nullptr;
}
