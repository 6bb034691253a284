#pragma once
// One running copy per installation: a lock held for the life of the process,
// and a local socket through which a second copy asks the first to come
// forward.
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
 public:
  // Takes the lock named after `name`. When another process holds it, asks
  // that process to raise its window, sets `alreadyRunning` and returns null.
  static std::unique_ptr<SingleInstance> Acquire(const std::string& name, bool& alreadyRunning);
  ~SingleInstance();

  // True once for each request from another copy to come forward.
  bool TakeRaiseRequest();

  // The instance name derived from an executable path: the path with every
  // "/", "\" and ":" removed.
  static std::string NameFromPath(const std::string& path);

 private:
  SingleInstance(int lockFd, int socketFd, std::string lockPath, std::string socketPath);
  int lockFd_;
  int socketFd_;
  std::string lockPath_;
  std::string socketPath_;
};

}  // namespace platform
