/*
 * Each option is found by a plain substring search over the joined command line, so its first
 * occurrence anywhere wins, even inside another argument's value. Each parser then reads its value
 * from the character right after the option text, usually up to the next blank. JoinCommandLine
 * builds the string these parsers read, quoting arguments that hold blanks so that -wd= can
 * recover a quoted folder.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Returns the text from pos to the next blank or to the end; a pos equal to the length gives an
// empty string.
std::string ValueToBlank(const std::string& s, size_t pos) {
  size_t end = s.find(' ', pos);
  return s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

std::optional<size_t> After(const std::string& s, const std::string& option) {
  size_t at = s.find(option);
  if (at == std::string::npos) return std::nullopt;
  return at + option.size();
}

}  // namespace

bool HasOption(const std::string& commandLine, const std::string& option) {
  return commandLine.find(option) != std::string::npos;
}

std::vector<std::pair<std::string, std::string>> ParseOptionsList(const std::string& commandLine) {
  std::vector<std::pair<std::string, std::string>> out;
  auto start = After(commandLine, "options=");
  if (!start) return out;
  size_t pos = *start;
  // Example: "options=a=1&b=2 x" gives (a,1). With no "&" after it, b's value then runs to the
  // blank, giving (b,2), and pos lands on that blank, which ends the loop.
  while (pos < commandLine.size() && commandLine[pos] != ' ') {
    size_t eq = commandLine.find('=', pos);
    if (eq == std::string::npos) break;
    std::string key = commandLine.substr(pos, eq - pos);
    if (key.find(' ') != std::string::npos) break;  // a blank where a key should be
    size_t amp = commandLine.find('&', eq + 1);
    std::string value;
    if (amp != std::string::npos) {
      value = commandLine.substr(eq + 1, amp - eq - 1);
      pos = amp + 1;
    } else {
      value = ValueToBlank(commandLine, eq + 1);
      pos = eq + 1 + value.size();
    }
    out.emplace_back(key, value);
  }
  return out;
}

std::optional<std::string> ParseWorkingDirectory(const std::string& commandLine) {
  auto start = After(commandLine, "-wd=");
  if (!start) return std::nullopt;
  size_t pos = *start;
  // A missing closing quote takes the rest of the line.
  if (pos < commandLine.size() && commandLine[pos] == '"') {
    size_t close = commandLine.find('"', pos + 1);
    return commandLine.substr(pos + 1, close == std::string::npos ? std::string::npos : close - pos - 1);
  }
  return ValueToBlank(commandLine, pos);
}

std::optional<std::string> ParseCheatCode(const std::string& commandLine) {
  auto start = After(commandLine, "--cheat");
  if (!start) return std::nullopt;
  // If the line ends right after "--cheat" or one character later, the code read is empty.
  size_t pos = *start + 1;  // one separator character
  if (pos > commandLine.size()) return std::string();
  return ValueToBlank(commandLine, pos);
}

std::optional<uint64_t> ParseHostWindow(const std::string& commandLine) {
  auto start = After(commandLine, "-wnd=");
  if (!start) return std::nullopt;
  unsigned long long value = 0;
  // %llx skips leading blanks and stops at the first character that is not hex; when nothing
  // reads, the result is 0.
  if (sscanf(commandLine.c_str() + *start, "%llx", &value) != 1) value = 0;
  return static_cast<uint64_t>(value);
}

std::optional<std::string> ParseHostProgram(const std::string& commandLine) {
  auto start = After(commandLine, "-host=");
  if (!start) return std::nullopt;
  return ValueToBlank(commandLine, *start);
}

std::string JoinCommandLine(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!out.empty()) out += ' ';
    // Keep an argument with blanks together the way a Windows command line
    // would: quote the value after "=" (so "-wd=" sees its quotes) or the
    // whole argument.
    if (arg.find(' ') != std::string::npos && arg.find('"') == std::string::npos) {
      // Example: -wd=C:/My Games becomes -wd="C:/My Games". When a blank comes before any "=", the
      // whole argument is quoted instead.
      size_t eq = arg.find('=');
      if (eq != std::string::npos && eq < arg.find(' '))
        arg = arg.substr(0, eq + 1) + "\"" + arg.substr(eq + 1) + "\"";
      else
        arg = "\"" + arg + "\"";
    }
    out += arg;
  }
  return out;
}
