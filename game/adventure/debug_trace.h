#pragma once
// Diagnostics of the adventure engine.
//
// DebugTrace(format, args...) formats like printf into a 2048-byte buffer
// and writes the text to the log (one trailing "\n" of the text is dropped,
// since the log ends every entry with one). A text that does not fit is
// replaced by "\nOOPS STRING TOO LONG\n". The formatter knows %%, %c, %d,
// %f, %x, %p and %s (a null string prints "<null>"), a width with optional
// zero fill, a precision, the `l` size prefix and positional "N$". Each
// argument's type is checked against its conversion; an unknown conversion,
// a missing argument or a mismatch reports the assertion
// "\"Bad Printf Format Value\"" and the conversion prints nothing.
//
// TraceAssert reports "ASSERT: %s\n" with the condition's text.
//
// ReportScriptError adds the calling script's file and line to a message
// and shows it as a global script error: the line "GLOBAL LUA ERROR:%s:%s\n"
// and, once the game screen installs one, its error box.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

struct lua_State;

namespace trace {

struct Arg {
  enum Kind { kSigned, kUnsigned, kDouble, kPointer, kString } kind;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  const void* p = nullptr;
  const char* s = nullptr;
};

template <class T>
Arg MakeArg(const T& v) {
  using D = std::decay_t<T>;
  Arg a{Arg::kSigned};
  if constexpr (std::is_same_v<D, std::string>) {
    a.kind = Arg::kString;
    a.s = v.c_str();
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    a.kind = Arg::kString;
    a.s = v;
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    a.kind = Arg::kPointer;
  } else if constexpr (std::is_pointer_v<D>) {
    a.kind = Arg::kPointer;
    a.p = static_cast<const void*>(v);
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = Arg::kDouble;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_enum_v<D>) {
    a.i = static_cast<int64_t>(v);
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    a.i = v;
  } else if constexpr (std::is_integral_v<D>) {
    a.kind = Arg::kUnsigned;
    a.u = v;
  } else {
    static_assert(sizeof(D) == 0, "DebugTrace: unsupported argument type");
  }
  return a;
}

// Formats into `out`; false when the text needs more than `limit` bytes
// (terminator included).
bool Format(const char* format, const std::vector<Arg>& args, std::string& out, size_t limit = 2048);
void Write(const char* format, const std::vector<Arg>& args);

}  // namespace trace

template <class... Args>
void DebugTrace(const char* format, const Args&... args) {
  trace::Write(format, std::vector<trace::Arg>{trace::MakeArg(args)...});
}

void TraceAssert(const char* condition);
#define ZV_ASSERT(cond) ((cond) ? (void)0 : TraceAssert(#cond))

// The game screen's error box. Installing returns a registration that
// removes the box again when destroyed.
using ScriptErrorBox = std::function<void(const std::string& title, const std::string& text)>;
class ScriptErrorBoxRegistration {
 public:
  explicit ScriptErrorBoxRegistration(ScriptErrorBox box);
  ~ScriptErrorBoxRegistration();
  ScriptErrorBoxRegistration(const ScriptErrorBoxRegistration&) = delete;
  ScriptErrorBoxRegistration& operator=(const ScriptErrorBoxRegistration&) = delete;
};

// Logs "GLOBAL LUA ERROR:%s:%s\n" and opens the error box when there is one.
void ShowGlobalScriptError(const std::string& title, const std::string& text);
// `message` + "\nFile %s\nLine %d" of the script function one level up on
// `L` (or + "\n" alone, with a log line, when that cannot be found), shown
// through ShowGlobalScriptError.
void ReportScriptError(lua_State* L, const std::string& title, const std::string& message);
