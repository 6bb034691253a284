// lkprefs: reads, writes and checks preference and saved-game files
// ("prefs.dat").
//   lkprefs dump FILE           the records as a listing, one a line
//   lkprefs make OUT LISTING    the file a listing describes (dump's format)
//   lkprefs verify FILE         checks every record
//   --key TEXT                  the key text (default: the game's default
//                               "encryptionkey"); may stand anywhere
//
// Listing lines, in file order ("#" starts a comment line):
//   USER 3                      a section record (0 global, u + 1 profile u)
//   KVPR "key" "text"           a pair whose value is a text and its NUL
//   KVPR "key" <00ff10>         any other value, as hex bytes (<> is empty)
// In quotes, \\ \" \n \r \t and \xHH stand for bytes; other bytes are as
// they are. make turns dump's listing back into the same bytes.
//
// A damaged file makes dump and verify exit with status 1 and a message
// naming the offset and the cause of the first bad record; a listing that
// cannot be read makes make exit 1 naming its line; wrong usage exits 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "main/default_key.h"
#include "platform/file_replace.h"
#include "platform/file_stream.h"
#include "res/prefs/cipher.h"
#include "res/prefs/prefs_file.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: lkprefs [--key TEXT] dump FILE\n"
               "       lkprefs [--key TEXT] make OUT LISTING\n"
               "       lkprefs [--key TEXT] verify FILE\n");
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "lkprefs: %s\n", message.c_str());
  return 1;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "<";
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + ">";
}

// A value is shown as text when it is text and one NUL.
std::string ShowValue(const std::string& value) {
  if (!value.empty() && value.back() == '\0' && value.find('\0') == value.size() - 1)
    return Quote(value.substr(0, value.size() - 1));
  return Hex(value);
}

// Reading a listing line token by token.
class LineReader {
 public:
  explicit LineReader(const std::string& line) : line_(line) {}

  void SkipBlanks() {
    while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t' || line_[at_] == '\r')) ++at_;
  }
  bool AtEnd() {
    SkipBlanks();
    return at_ >= line_.size();
  }
  std::string Word() {
    SkipBlanks();
    size_t start = at_;
    while (at_ < line_.size() && line_[at_] != ' ' && line_[at_] != '\t' && line_[at_] != '\r') ++at_;
    return line_.substr(start, at_ - start);
  }
  // A quoted text or a hex block; `quoted` tells which. False with `error`.
  bool Value(std::string& out, bool& quoted, std::string& error) {
    SkipBlanks();
    out.clear();
    if (at_ >= line_.size()) return Error(error, "a value is missing");
    char open = line_[at_++];
    if (open == '<') {
      quoted = false;
      while (at_ < line_.size() && line_[at_] != '>') {
        int hi = HexDigit(line_[at_]);
        int lo = at_ + 1 < line_.size() ? HexDigit(line_[at_ + 1]) : -1;
        if (hi < 0 || lo < 0) return Error(error, "bad hex byte");
        out += static_cast<char>(hi * 16 + lo);
        at_ += 2;
      }
      if (at_ >= line_.size()) return Error(error, "hex bytes without their closing \">\"");
      ++at_;
      return true;
    }
    if (open != '"') return Error(error, "a value must be quoted or in <>");
    quoted = true;
    while (at_ < line_.size() && line_[at_] != '"') {
      char c = line_[at_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= line_.size()) break;
      char e = line_[at_++];
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
          int hi = at_ < line_.size() ? HexDigit(line_[at_]) : -1;
          int lo = at_ + 1 < line_.size() ? HexDigit(line_[at_ + 1]) : -1;
          if (hi < 0 || lo < 0) return Error(error, "bad \\x escape");
          out += static_cast<char>(hi * 16 + lo);
          at_ += 2;
          break;
        }
        default: return Error(error, std::string("unknown escape \\") + e);
      }
    }
    if (at_ >= line_.size()) return Error(error, "a quoted text without its closing quote");
    ++at_;
    return true;
  }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  static bool Error(std::string& error, const std::string& text) {
    error = text;
    return false;
  }
  const std::string& line_;
  size_t at_ = 0;
};

// Reads `file`; prints the listing when `print`. 0 when every record is good.
int ReadAndCheck(const std::string& file, const TCipher& cipher, bool print) {
  std::string bytes;
  if (!platform::FileStream::ReadWhole(file, bytes)) return Fail(file + ": cannot be read");
  if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '>')
    return Fail(file + ": offset 0: older XML form, not read");
  prefs_file::ReadResult read = prefs_file::ReadRecords(bytes, cipher);
  size_t sections = 0, pairs = 0;
  if (print) std::printf("# lkprefs listing of %s\n", file.c_str());
  for (const prefs_file::Record& r : read.records) {
    if (r.kind == prefs_file::Record::Kind::kSection) {
      ++sections;
      if (print) std::printf("USER %d\n", r.section);
    } else {
      ++pairs;
      if (print) std::printf("KVPR %s %s\n", Quote(r.key).c_str(), ShowValue(r.value).c_str());
    }
  }
  std::fflush(stdout);
  if (!read.complete)
    return Fail(file + ": offset " + std::to_string(read.badOffset) + ": " + read.cause);
  if (!print) std::printf("%s: OK, %zu section records, %zu pairs\n", file.c_str(), sections, pairs);
  return 0;
}

int Make(const std::string& out, const std::string& listing, TCipher& cipher) {
  std::string text;
  if (!platform::FileStream::ReadWhole(listing, text)) return Fail(listing + ": cannot be read");
  std::string bytes;
  size_t lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    auto bad = [&](const std::string& why) { return Fail(listing + ":" + std::to_string(lineNumber) + ": " + why); };

    LineReader reader(line);
    if (reader.AtEnd()) continue;
    std::string word = reader.Word();
    if (word[0] == '#') continue;
    std::string error;
    if (word == "USER") {
      std::string number = reader.Word();
      char* rest = nullptr;
      long index = std::strtol(number.c_str(), &rest, 10);
      if (number.empty() || *rest || index < 0 || index > prefs_file::kMaxSectionIndex)
        return bad("section index must be 0 to " + std::to_string(prefs_file::kMaxSectionIndex));
      prefs_file::AppendSection(bytes, static_cast<int>(index));
    } else if (word == "KVPR") {
      std::string key, value;
      bool keyQuoted = false, valueQuoted = false;
      if (!reader.Value(key, keyQuoted, error) || !reader.Value(value, valueQuoted, error)) return bad(error);
      if (!keyQuoted) return bad("a key must be quoted");
      if (valueQuoted) value += '\0';
      if (!prefs_file::AppendPair(bytes, cipher, key, value, error)) return bad(error);
    } else {
      return bad("unknown record \"" + word + "\"");
    }
    if (!reader.AtEnd()) return bad("unexpected text after the record");
  }
  std::string reason;
  if (!platform::ReplaceFileContents(out, bytes.data(), bytes.size(), reason)) return Fail(out + ": " + reason);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string key = kDefaultEncryptionKey;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--key") == 0) {
      if (++i >= argc) return Usage();
      key = argv[i];
    } else {
      args.emplace_back(argv[i]);
    }
  }
  TCipher cipher;
  cipher.SetKey(key);
  if (args.size() == 2 && args[0] == "dump") return ReadAndCheck(args[1], cipher, true);
  if (args.size() == 2 && args[0] == "verify") return ReadAndCheck(args[1], cipher, false);
  if (args.size() == 3 && args[0] == "make") return Make(args[1], args[2], cipher);
  return Usage();
}
