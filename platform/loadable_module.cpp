/*
 * Loads shared libraries with dlopen and owns the handle, which is closed when the object is
 * destroyed; Symbol looks names up with dlsym. SharedLibraryName rewrites a ".dll" name into the
 * "lib<name>.so" form.
 */
#include "platform/loadable_module.h"

#include <dlfcn.h>

namespace platform {

std::unique_ptr<LoadableModule> LoadableModule::Open(const std::string& path) {
  // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than at
  // a later call; RTLD_LOCAL keeps the module's symbols out of other modules' lookups.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  return std::unique_ptr<LoadableModule>(new LoadableModule(handle, path));
}

LoadableModule::~LoadableModule() {
  if (handle_) dlclose(handle_);
}

void* LoadableModule::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

std::string SharedLibraryName(const std::string& windowsName) {
  const std::string ext = ".dll";
  // For "dir/Foo.DLL" the suffix matches ignoring case and the result is "dir/libFoo.so"; a bare
  // ".dll" is not longer than the suffix and passes unchanged.
  if (windowsName.size() > ext.size()) {
    std::string tail = windowsName.substr(windowsName.size() - ext.size());
    for (char& c : tail) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (tail == ext) {
      std::string stem = windowsName.substr(0, windowsName.size() - ext.size());
      size_t slash = stem.rfind('/');
      std::string dir = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
      std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
      return dir + "lib" + base + ".so";
    }
  }
  return windowsName;
}

}  // namespace platform
