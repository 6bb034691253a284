#pragma once
// Loadable modules (shared libraries) opened at run time.
#include <memory>
#include <string>

namespace platform {

class LoadableModule {
 public:
  // Opens the module at `path`; null when it cannot be loaded.
  static std::unique_ptr<LoadableModule> Open(const std::string& path);
  ~LoadableModule();
  LoadableModule(const LoadableModule&) = delete;
  LoadableModule& operator=(const LoadableModule&) = delete;

  // Address of an exported symbol, or null.
  void* Symbol(const char* name) const;
  template <typename Fn>
  Fn Function(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }
  const std::string& Path() const { return path_; }

 private:
  LoadableModule(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

// Maps a module name given in the Windows form ("qmHarness.dll") to the
// shared-library name used here ("libqmHarness.so"); other names pass.
std::string SharedLibraryName(const std::string& windowsName);

}  // namespace platform
