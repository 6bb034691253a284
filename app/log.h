#pragma once
// The engine's log: one time-stamped line per report in "logfile.txt" in the
// per-user data folder. Safe to call from any thread.
#include <functional>
#include <string>

// Sets the log folder (creating it one level deep, deleting an old
// "logfile.txt"), clears it with nullptr, or, for a text starting with
// "__MEMORYMAX__=", stores the memory ceiling instead.
void SetLogFolder(const char* text);

// printf-style; writes "<ctime>: <message>\n".
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string GetLogPath();

// Counters shown by the debug overlay.
int LogMemoryCeiling();
int LogMemoryInUse();
int LogMemoryPeak();

// Observers see every formatted message (without the time stamp), also when
// no log file is set, on the thread that logged it. They run outside the
// file lock, so a listener may log; calls are serialised among threads.
// Used by the replay checker and by tests.
using LogListener = std::function<void(const std::string& message)>;
int AddLogListener(LogListener listener);
void RemoveLogListener(int id);
