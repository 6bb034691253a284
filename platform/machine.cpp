/*
 * Reads adapter addresses from sysfs and starts a desktop opener with posix_spawnp.
 */
#include "platform/machine.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "platform/files.h"

extern char** environ;

namespace platform {

std::string FirstAdapterHardwareAddress() {
  for (const DirEntry& e : ListDirectory("/sys/class/net")) {
    if (e.name == "lo") continue;
    std::ifstream in("/sys/class/net/" + e.name + "/address");
    std::string addr;
    if (!(in >> addr)) continue;
    std::string hex;
    for (char c : addr)
      if (c != ':') hex += c;
    // Keeps only 12 hex digits (6 bytes) and skips an address made only of zeros.
    if (hex.size() != 12 || hex.find_first_not_of('0') == std::string::npos) continue;
    return hex;
  }
  return std::string();
}

bool OpenInShell(const std::string& target, const std::string& program) {
  std::string prog = program.empty() ? "xdg-open" : program;
  char* argv[] = {const_cast<char*>(prog.c_str()), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid;
  // posix_spawnp searches PATH for prog and passes the target as its only argument, with no shell
  // to interpret it.
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reap the opener in the background; its own exit code is not ours to judge.
  int status;
  // WNOHANG returns at once, so this call never waits for the opener to finish.
  waitpid(pid, &status, WNOHANG);
  return true;
}

}  // namespace platform
