#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr char kSuffix[] = ".lktmp";
std::atomic<int> gFault{static_cast<int>(ReplaceFault::kNone)};
std::atomic<unsigned> gSequence{0};

bool FaultAt(ReplaceFault step) {
  int expected = static_cast<int>(step);
  return gFault.compare_exchange_strong(expected, static_cast<int>(ReplaceFault::kNone));
}

std::string Reason(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ProcessRuns(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// The writer's process id from "<name>.<pid>-<n>.lktmp"; 0 when the name is
// not one of ours.
pid_t WriterOf(const std::string& name) {
  size_t suffix = sizeof kSuffix - 1;
  if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kSuffix) != 0) return 0;
  std::string stem = name.substr(0, name.size() - suffix);
  size_t dot = stem.rfind('.');
  if (dot == std::string::npos) return 0;
  std::string tag = stem.substr(dot + 1);
  size_t dash = tag.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == tag.size()) return 0;
  for (size_t i = 0; i < tag.size(); ++i)
    if (i != dash && (tag[i] < '0' || tag[i] > '9')) return 0;
  long pid = std::strtol(tag.substr(0, dash).c_str(), nullptr, 10);
  return pid > 0 && pid <= 0x3FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

void InjectReplaceFault(ReplaceFault fault) { gFault = static_cast<int>(fault); }

bool ReplaceFileContents(const std::string& path, const void* data, size_t size, std::string& reason) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string temp = path + "." + std::to_string(getpid()) + "-" + std::to_string(gSequence++) + kSuffix;

  int fd = FaultAt(ReplaceFault::kCreate) ? (errno = EACCES, -1)
                                          : open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = Reason("cannot create the temporary file", errno);
    return false;
  }
  auto fail = [&](const char* step) {
    int error = errno;
    close(fd);
    unlink(temp.c_str());
    reason = Reason(step, error);
    return false;
  };
  // Held until the descriptor closes: tells the start-up clean-up that this
  // temporary file is still being written.
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return fail("cannot lock the temporary file");
  // The new file keeps the permissions of the one it replaces.
  struct stat old;
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);

  bool written = FaultAt(ReplaceFault::kWrite) ? (errno = ENOSPC, false) : WriteAll(fd, static_cast<const char*>(data), size);
  if (!written) return fail("cannot write the temporary file");
  if (FaultAt(ReplaceFault::kSync) ? (errno = EIO, true) : fsync(fd) != 0) return fail("cannot flush the temporary file");
  if (FaultAt(ReplaceFault::kRename) ? (errno = EXDEV, true) : rename(temp.c_str(), path.c_str()) != 0)
    return fail("cannot rename the temporary file over the target");
  close(fd);

  // Makes the rename itself durable. Some file systems cannot flush a
  // folder; the file is replaced either way.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

int RemoveAbandonedTemporaryFiles(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    pid_t writer = WriterOf(name);
    if (writer == 0) continue;
    std::string path = folder + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A writer holds the lock while it writes; one that has just created the
    // file may not have taken it yet, so a running writer process also keeps
    // its files.
    bool abandoned = regular && flock(fd, LOCK_EX | LOCK_NB) == 0 && (!ProcessRuns(writer) || writer == getpid());
    if (abandoned && unlink(path.c_str()) == 0) ++removed;
    close(fd);
  }
  closedir(dir);
  return removed;
}

}  // namespace platform
