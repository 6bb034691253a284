/*
 * Implements the printf-like formatter behind DebugTrace, the assertion report and the
 * script-error path. Format walks the format string itself and rebuilds each conversion from
 * checked pieces. It hands snprintf one argument at a time, and only after that argument's kind
 * matches the conversion. Write sends the result to the log. One process-wide error-box slot is
 * filled and emptied by ScriptErrorBoxRegistration and used by ShowGlobalScriptError, which
 * ReportScriptError calls after adding the script's file and line.
 */
#include "game/adventure/debug_trace.h"

#include <cstdio>

#include "app/log.h"
#include "script/lang/lua.h"

namespace trace {
namespace {

constexpr const char kBadFormat[] = "\"Bad Printf Format Value\"";

bool IsInteger(const Arg& a) { return a.kind == Arg::kSigned || a.kind == Arg::kUnsigned; }

// Appends one conversion through snprintf with a conversion format we built
// ourselves from checked parts.
template <class T>
void AppendFormatted(std::string& out, const std::string& spec, T value) {
  // First try a 128-byte stack buffer. snprintf returns the full length it wanted, so when n >=
  // 128 the text is formatted again into a heap string of n + 1 bytes; the extra byte holds the
  // terminator, which is left out of the append.
  char small[128];
  int n = snprintf(small, sizeof small, spec.c_str(), value);
  // A negative result is an encoding error, and the conversion appends nothing.
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, n);
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  snprintf(big.data(), big.size(), spec.c_str(), value);
  out.append(big.data(), n);
}

}  // namespace

bool Format(const char* format, const std::vector<Arg>& args, std::string& out, size_t limit) {
  out.clear();
  if (!format) format = "<null>";
  size_t next = 0;  // sequential argument index
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    // A lone trailing '%' leaves p on the terminator, which the conversion check below turns into
    // an assertion and the end of the loop.
    ++p;
    if (*p == '%') {
      out.push_back('%');
      continue;
    }
    // Optional position "N$".
    const char* q = p;
    // These digits count as a position only when '$' follows and they are not zero; otherwise p
    // stays put and the same digits are read again as the width: "%2$5d" takes argument 2 with
    // width 5, while "%5d" takes the next argument with width 5.
    size_t position = 0;
    while (*q >= '0' && *q <= '9') position = position * 10 + static_cast<size_t>(*q++ - '0');
    size_t argIndex = next;
    if (*q == '$' && position > 0) {
      argIndex = position - 1;
      p = q + 1;
    }
    std::string spec = "%";
    bool zeroFill = false;
    // Flags may come in any order and number; each '-' is copied, and any '0' gives a single '0'
    // after them.
    while (*p == '0' || *p == '-') {
      if (*p == '0') zeroFill = true;
      if (*p == '-') spec.push_back('-');
      ++p;
    }
    if (zeroFill) spec.push_back('0');
    int width = 0;
    while (*p >= '0' && *p <= '9' && width < 1000) width = width * 10 + (*p++ - '0');
    while (*p >= '0' && *p <= '9') ++p;
    if (width > 0) spec += std::to_string(width);
    if (*p == '.') {
      ++p;
      int precision = 0;
      while (*p >= '0' && *p <= '9' && precision < 1000) precision = precision * 10 + (*p++ - '0');
      while (*p >= '0' && *p <= '9') ++p;
      spec += "." + std::to_string(precision);
    }
    while (*p == 'l') ++p;
    char conversion = *p;
    if (conversion == '\0') {
      TraceAssert(kBadFormat);
      break;
    }
    const Arg* arg = argIndex < args.size() ? &args[argIndex] : nullptr;
    // Unnumbered conversions continue after the last one used: after "%2$d", the next plain
    // conversion takes argument 3. The counter advances even when the argument was missing.
    next = argIndex + 1;
    bool ok = arg != nullptr;
    if (ok) {
      switch (conversion) {
        case 'd':
          if (arg->kind == Arg::kSigned)
            AppendFormatted(out, spec + "lld", static_cast<long long>(arg->i));
          else if (arg->kind == Arg::kUnsigned)
            AppendFormatted(out, spec + "llu", static_cast<unsigned long long>(arg->u));
          else
            ok = false;
          break;
        case 'x':
          // A signed value is cut to 32 bits before printing in hex: -1 prints "ffffffff".
          if (IsInteger(*arg))
            AppendFormatted(out, spec + "llx",
                            static_cast<unsigned long long>(arg->kind == Arg::kSigned
                                                                ? static_cast<uint32_t>(arg->i)
                                                                : arg->u));
          else
            ok = false;
          break;
        case 'c':
          if (IsInteger(*arg))
            AppendFormatted(out, spec + "c", static_cast<int>(arg->kind == Arg::kSigned ? arg->i : arg->u));
          else
            ok = false;
          break;
        case 'f':
          if (arg->kind == Arg::kDouble)
            AppendFormatted(out, spec + "f", arg->d);
          else
            ok = false;
          break;
        case 'p':
          // A string argument also passes for %p and prints its address.
          if (arg->kind == Arg::kPointer || arg->kind == Arg::kString)
            AppendFormatted(out, spec + "p", arg->kind == Arg::kPointer ? arg->p : static_cast<const void*>(arg->s));
          else
            ok = false;
          break;
        case 's':
          if (arg->kind == Arg::kString)
            AppendFormatted(out, spec + "s", arg->s ? arg->s : "<null>");
          else
            ok = false;
          break;
        default:
          ok = false;
          break;
      }
    }
    // A rejected conversion appends nothing, and parsing goes on with the next character.
    if (!ok) TraceAssert(kBadFormat);
    // The limit counts the terminator, so with 2048 the text may hold at most 2047 characters.
    if (out.size() >= limit) return false;
  }
  return out.size() < limit;
}

void Write(const char* format, const std::vector<Arg>& args) {
  std::string text;
  if (!Format(format, args, text)) text = "\nOOPS STRING TOO LONG\n";
  // Only one trailing newline is dropped; the replacement text keeps its leading one.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  Log("%s", text.c_str());
}

}  // namespace trace

void TraceAssert(const char* condition) { DebugTrace("ASSERT: %s\n", condition); }

namespace {
ScriptErrorBox& ErrorBox() {
  static ScriptErrorBox box;
  return box;
}
}  // namespace

// The slot holds one box. A new registration replaces whatever was installed, and destroying any
// registration empties the slot, whichever box it then holds.
ScriptErrorBoxRegistration::ScriptErrorBoxRegistration(ScriptErrorBox box) { ErrorBox() = std::move(box); }
ScriptErrorBoxRegistration::~ScriptErrorBoxRegistration() { ErrorBox() = nullptr; }

void ShowGlobalScriptError(const std::string& title, const std::string& text) {
  DebugTrace("GLOBAL LUA ERROR:%s:%s\n", title, text);
  if (ErrorBox()) ErrorBox()(title, text);
}

void ReportScriptError(lua_State* L, const std::string& title, const std::string& message) {
  std::string text = message;
  lua_Debug ar;
  // Level 1 is the script function that called the running C function; level 0 would be that C
  // function itself.
  if (!lua_getstack(L, 1, &ar)) {
    DebugTrace("lua_getstack failed\n");
    text += "\n";
  } else if (!lua_getinfo(L, "nSl", &ar)) {
    DebugTrace("lua_getinfo failed\n");
    text += "\n";
  } else {
    char where[512];
    // A missing source prints "?".
    snprintf(where, sizeof where, "File %s\nLine %d", ar.source ? ar.source : "?", ar.currentline);
    text += "\n";
    text += where;
  }
  ShowGlobalScriptError(title, text);
}
