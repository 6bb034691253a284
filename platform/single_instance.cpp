/*
 * Keeps one running process per instance name, using an exclusive flock on a lock file that stays
 * held for the life of the process and a nonblocking Unix datagram socket bound to a path built
 * from the name. A second process that fails to take the lock sends "raise" to that socket and
 * gets null back. The first process drains those datagrams through TakeRaiseRequest. Both files go
 * in XDG_RUNTIME_DIR when it is set and writable, and in /tmp otherwise.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace platform {
namespace {

// An empty or unwritable XDG_RUNTIME_DIR falls back to /tmp, so every copy of the program agrees
// on one folder.
std::string RuntimeFolder() {
  const char* r = getenv("XDG_RUNTIME_DIR");
  if (r && *r && access(r, W_OK) == 0) return r;
  return "/tmp";
}

// Socket paths are short; long instance names are hashed.
std::string SocketPath(const std::string& name) {
  // The plain path is kept only when it fits in sun_path with its terminating NUL. Otherwise the
  // name is replaced by its std::hash, which gives every copy that uses the same hash the same
  // path.
  std::string path = RuntimeFolder() + "/" + name + "_WNDCLASS";
  if (path.size() < sizeof(sockaddr_un::sun_path)) return path;
  return RuntimeFolder() + "/lk_" + std::to_string(std::hash<std::string>{}(name)) + "_WNDCLASS";
}

// Copies the path together with its NUL into the zeroed address. It returns false when the path is
// too long instead of truncating it.
bool FillAddress(const std::string& path, sockaddr_un& addr) {
  memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

// For example, "/usr/games/foo" becomes "usrgamesfoo".
std::string SingleInstance::NameFromPath(const std::string& path) {
  std::string out;
  for (char c : path)
    if (c != '/' && c != '\\' && c != ':') out += c;
  return out;
}

SingleInstance::SingleInstance(int lockFd, int socketFd, std::string lockPath, std::string socketPath)
    : lockFd_(lockFd), socketFd_(socketFd), lockPath_(std::move(lockPath)), socketPath_(std::move(socketPath)) {}

std::unique_ptr<SingleInstance> SingleInstance::Acquire(const std::string& name, bool& alreadyRunning) {
  alreadyRunning = false;
  std::string hashed = std::to_string(std::hash<std::string>{}(name));
  std::string lockPath = RuntimeFolder() + "/lk_" + hashed + "_MUTEX";
  std::string socketPath = SocketPath(name);
  // O_CREAT makes the first run create the lock file. Nothing ever removes it.
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // LOCK_NB makes a held lock fail at once instead of blocking the second copy.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    alreadyRunning = true;
    int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr;
    if (s >= 0 && FillAddress(socketPath, addr)) {
      const char msg[] = "raise";
      // The datagram is sent without its NUL. A failed send is ignored: the caller still gets null
      // with alreadyRunning set.
      sendto(s, msg, sizeof msg - 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    if (s >= 0) close(s);
    return nullptr;
  }
  // Removes a socket path left behind by a process that exited without running its destructor.
  // Without this, bind would fail.
  unlink(socketPath.c_str());
  int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un addr;
  // If the socket cannot be set up, the instance is still returned holding the lock, with
  // socketFd_ at -1, so no raise requests reach it.
  if (s >= 0 && (!FillAddress(socketPath, addr) || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)) {
    close(s);
    s = -1;
  }
  // Uses new because the constructor is private and make_unique cannot reach it.
  return std::unique_ptr<SingleInstance>(new SingleInstance(fd, s, lockPath, socketPath));
}

SingleInstance::~SingleInstance() {
  if (socketFd_ >= 0) {
    close(socketFd_);
    unlink(socketPath_.c_str());
  }
  if (lockFd_ >= 0) close(lockFd_);  // releases the lock
}

// Drains every pending datagram, so several requests since the last call add up to one true. The
// socket is nonblocking, so recv fails once the queue is empty.
bool SingleInstance::TakeRaiseRequest() {
  if (socketFd_ < 0) return false;
  char buf[16];
  bool any = false;
  while (recv(socketFd_, buf, sizeof buf, 0) > 0) any = true;
  return any;
}

}  // namespace platform
