/*
 * Log formats a message and hands it to every registered listener. When a folder is set, it then
 * writes a time-stamped line to logfile.txt there, reopening the file for each message. The file
 * wraps: once the write position passes the limit, writing restarts at the restart offset behind a
 * marker, overwriting older text instead of growing. One lock guards the file state and listener
 * table; a separate recursive lock serializes listener calls with removal.
 */
#include "app/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/files.h"

namespace {

constexpr unsigned kWrapLimit = 0x19000;   // 102400
constexpr unsigned kWrapRestart = 0xC800;  // 51200
constexpr const char kWrapMarker[] =
    "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

struct LogState {
  std::mutex mutex;  // the file state and the listener table
  std::string path;
  unsigned writePosition = 0;
  int memoryCeiling = 0;
  int nextListener = 1;
  std::map<int, std::shared_ptr<LogListener>> listeners;
  // Held while listeners run, without the file lock: a listener may log (or
  // remove a listener) on its own thread, and once RemoveLogListener
  // returns, no other thread is still inside the removed listener.
  std::recursive_mutex calling;
};

LogState& State() {
  static LogState* state = new LogState;  // lives past static destruction
  return *state;
}

std::string FormatV(const char* format, va_list args) {
  char small[4096];
  va_list copy;
  va_copy(copy, args);
  // The first attempt uses a copy because args can be read only once. When the text does not fit,
  // n gives the exact size for the second pass.
  int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string big(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(big.data(), big.size(), format, args);
  big.resize(n);
  return big;
}

}  // namespace

void SetLogFolder(const char* text) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A __MEMORYMAX__ prefix sets the memory ceiling from the number after its 14th character and
  // leaves the log path alone. Example: "__MEMORYMAX__ 64" gives 64.
  if (text && strncmp(text, "__MEMORYMAX__", 13) == 0) {
    s.memoryCeiling = strlen(text) > 14 ? atoi(text + 14) : 0;
    return;
  }
  if (!text) {
    s.path.clear();
    return;
  }
  platform::MakeDirectory(text);
  s.path = std::string(text) + "/logfile.txt";
  // Each new folder starts a fresh file from offset 0.
  std::remove(s.path.c_str());
  s.writePosition = 0;
}

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatV(format, args);
  va_end(args);

  LogState& s = State();
  {
    std::lock_guard<std::recursive_mutex> calling(s.calling);
    std::vector<std::pair<int, std::shared_ptr<LogListener>>> listeners;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      listeners.assign(s.listeners.begin(), s.listeners.end());
    }
    for (auto& [id, listener] : listeners) {
      bool live;
      {
        std::lock_guard<std::mutex> lock(s.mutex);
        live = s.listeners.count(id) != 0;  // an earlier listener may have removed it
      }
      if (live) (*listener)(message);
    }
  }

  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.path.empty()) return;

  time_t now = time(nullptr);
  char stamp[64];
  struct tm local;
  localtime_r(&now, &local);
  asctime_r(&local, stamp);  // the ctime form
  size_t len = strlen(stamp);
  if (len && stamp[len - 1] == '\n') stamp[len - 1] = '\0';
  std::string line = std::string(stamp) + ": " + message + "\n";

  FILE* f = fopen(s.path.c_str(), "r+b");
  // r+b keeps earlier text so writes can land mid-file; wb creates the file when it is missing.
  if (!f) f = fopen(s.path.c_str(), "wb");
  if (!f) return;
  // Example: at position 102400 the line still goes there. At 102401, the marker goes at 51200 and
  // the line follows it.
  if (s.writePosition <= kWrapLimit) {
    fseek(f, static_cast<long>(s.writePosition), SEEK_SET);
  } else {
    fseek(f, kWrapRestart, SEEK_SET);
    s.writePosition = kWrapRestart;
    fwrite(kWrapMarker, 1, sizeof kWrapMarker - 1, f);
  }
  fwrite(line.data(), 1, line.size(), f);
  long pos = ftell(f);
  // If ftell fails, the old position is kept.
  if (pos >= 0) s.writePosition = static_cast<unsigned>(pos);
  fflush(f);
  fclose(f);
}

std::string GetLogPath() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.path;
}

int LogMemoryCeiling() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.memoryCeiling;
}
int LogMemoryInUse() { return 0; }
int LogMemoryPeak() { return 0; }

int AddLogListener(LogListener listener) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  int id = s.nextListener++;
  s.listeners[id] = std::make_shared<LogListener>(std::move(listener));
  return id;
}

void RemoveLogListener(int id) {
  LogState& s = State();
  // Waits for calls in progress on other threads.
  std::lock_guard<std::recursive_mutex> calling(s.calling);
  std::lock_guard<std::mutex> lock(s.mutex);
  s.listeners.erase(id);
}
