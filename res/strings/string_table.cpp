/*
 * Parses spreadsheet XML by plain text search rather than a full XML parse. From each "<Row" up to
 * the next, it takes the first two Data cells as label and text. Entries live in a map ordered by
 * TStringLess. Lookup walks a label's text once, resolving percent escapes from the parameters or
 * from other labels' raw texts, and turns any failure into "#####". The "stringtest" setting then
 * masks the finished text.
 */
#include "res/strings/string_table.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/log.h"
#include "app/settings.h"
#include "res/file.h"
#include "res/xml/xml_escape.h"
#include "res/xml/zxml.h"

namespace {

const char kMissing[] = "#####";

// Position of the next Data element opener ("<Data" followed by white space
// or '>') in `row` at or after `from`, or npos.
size_t FindDataCell(std::string_view row, size_t from) {
  for (;;) {
    size_t pos = row.find("<Data", from);
    if (pos == std::string_view::npos) return pos;
    size_t after = pos + 5;
    // An opener at the very end of the row has no following character and is not taken.
    if (after >= row.size()) return std::string_view::npos;
    char c = row[after];
    if (c == '>' || c == ' ' || c == '\t' || c == '\n' || c == '\r') return pos;
    from = after;  // "<DataValidation" and the like are no cells
  }
}

// Reads the Data cell at or after `from`: its text is everything between the
// first '>' after the opener and the next '<' (or the end of the row),
// unescaped. Returns false when the row holds no further cell; `from`
// receives the position after the text.
bool ReadDataCell(std::string_view row, size_t& from, std::string& text) {
  size_t open = FindDataCell(row, from);
  if (open == std::string_view::npos) return false;
  // The text starts after the opener's closing '>', so any attributes are skipped.
  size_t gt = row.find('>', open + 5);
  if (gt == std::string_view::npos) return false;
  size_t end = row.find('<', gt + 1);
  if (end == std::string_view::npos) end = row.size();
  text.assign(row.data() + gt + 1, end - gt - 1);
  bool startsEscaped;
  XmlUnescape(text, startsEscaped);
  // The next search continues after this cell's text, so a second call finds the following cell.
  from = end;
  return true;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Every UTF-8 character except the space becomes one 'x'.
std::string MaskForStringTest(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte, and a stray continuation byte counts as one character,
    // so "héllo" gives "xxxxx".
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    out += c == ' ' ? ' ' : 'x';
    i += len;
  }
  return out;
}

}  // namespace

size_t TStringTable::MergeFromMemory(const char* data, size_t size) {
  std::string inflated;
  // A compressed block is inflated into a local string first, and data then points into that
  // string.
  if (IsZxml(data, size)) {
    InflateZxml(data, size, inflated);
    data = inflated.data();
    size = inflated.size();
  }
  if (!data || size == 0) return 0;
  const std::string_view text(data, size);
  size_t rows = 0;
  std::string label, value;
  size_t rowStart = text.find("<Row");
  while (rowStart != std::string_view::npos) {
    size_t next = text.find("<Row", rowStart + 4);
    // A row runs up to the next "<Row" or the end of the block, so a cell is never taken from the
    // following row.
    std::string_view row = text.substr(rowStart, (next == std::string_view::npos ? size : next) - rowStart);
    // Starts the cell search after the "<Row" text itself.
    size_t pos = 4;
    if (ReadDataCell(row, pos, label)) {
      // A row with a label but no second cell stores an empty text. A row with no Data cell is not
      // counted.
      if (!ReadDataCell(row, pos, value)) value.clear();
      entries_[label] = value;
      ++rows;
    }
    rowStart = next;
  }
  return rows;
}

bool TStringTable::MergeFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, kFileReadRaw)) return false;
  // Returns true even when the file held no rows.
  MergeFromMemory(bytes.data(), bytes.size());
  return true;
}

bool TStringTable::ReplaceFromFile(const std::string& path) {
  // The table is cleared before the read, so a file that cannot be opened leaves it empty.
  entries_.clear();
  return MergeFile(path);
}

const std::string* TStringTable::Find(const std::string& label) const {
  auto it = entries_.find(label);
  return it == entries_.end() ? nullptr : &it->second;
}

std::string TStringTable::Lookup(const std::string& label, int paramCount, const std::string* params) const {
  // Without params every "%N%" escape fails, because N must be at most paramCount.
  if (!params) paramCount = 0;
  bool failed = false;
  std::string out;
  const std::string* text = Find(label);
  // The loop tests failed first, so text is never dereferenced when it is null.
  if (!text) failed = true;
  for (size_t i = 0; !failed && i < text->size();) {
    char c = (*text)[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // For "Hi %1%, 50%%" with params {"Ann"}, the tokens are "1" and "", which gives "Hi Ann,
    // 50%".
    size_t close = text->find('%', i + 1);
    std::string token;
    size_t resume;
    if (close == std::string::npos) {
      Log("Non-matched percent (%%) escape found in string %s, '%s'", label.c_str(), text->c_str());
      token = text->substr(i + 1);
      resume = i + 1;  // the rest is copied literally after the token
    } else {
      token = text->substr(i + 1, close - i - 1);
      resume = close + 1;
    }
    i = resume;
    if (token.empty()) {
      out += '%';
    } else if (AllDigits(token)) {
      // Saturate: any number past paramCount fails the same way.
      long n = 0;
      for (char d : token) n = n > 1000000 ? n : n * 10 + (d - '0');
      // Label text "%3%" with paramCount 2 fails here, as does "%0%".
      if (n < 1 || n > paramCount) {
        failed = true;
        break;
      }
      const std::string& param = params[n - 1];
      if (param.empty() || param[0] != '%') {
        out += param;
      } else if (param == "%%") {
        out += '%';
      } else if (param.size() > 2 && param.back() == '%') {
        const std::string* nested = Find(param.substr(1, param.size() - 2));
        if (!nested) {
          failed = true;
          break;
        }
        out += *nested;
      } else {
        failed = true;
        break;
      }
    } else {
      // A non-numeric token such as "%TITLE%" inserts that label's raw text, without resolving the
      // escapes inside it.
      const std::string* nested = Find(token);
      if (!nested) {
        failed = true;
        break;
      }
      out += *nested;
    }
  }
  if (failed) {
    if (!silentMissing_) Log(" ##### : Missing string for label '%s'", label.c_str());
    return kMissing;
  }
  // Masking comes after substitution, so parameters and nested texts are masked too.
  if (GetSettingFlag("stringtest")) return MaskForStringTest(out);
  return out;
}

std::string TStringTable::LookupWithParams(const std::string& label, const std::string& p1, const std::string& p2,
                                           const std::string& p3, const std::string& p4,
                                           const std::string& p5) const {
  // Copies the five arguments into an array that Lookup can index. Empty slots insert nothing.
  const std::string params[5] = {p1, p2, p3, p4, p5};
  return Lookup(label, 5, params);
}

void TStringTable::CollectFlashEntries(std::vector<std::pair<std::string, std::string>>& list) const {
  bool any = false;
  for (const auto& [label, text] : entries_) {
    // Both passes run in map order, which is the order of TStringLess.
    if (label.compare(0, 6, "FLASH_") == 0) {
      list.emplace_back(label, text);
      any = true;
    }
  }
  if (any) return;
  for (const auto& [label, text] : entries_) {
    int a, b;
    // sscanf returns 2 once both numbers are read, each at most two digits. "flash1_02" matches,
    // and any text after the second number is not checked.
    if (sscanf(label.c_str(), "flash%2d_%2d", &a, &b) == 2) list.emplace_back(label, text);
  }
}
