/*
 * Parses replay scripts into commands, checking every line up front, and plays them by posting
 * native messages to the window. Each Feed runs commands until it reaches a wait or posts one
 * input command; checks and the clipboard run in between without returning. A log listener kept
 * for the replay's lifetime copies every logged message into a mutex-guarded list that expect-log
 * searches, and Quit is posted once, by quit or when the script runs out.
 */
#include "app/replay.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/log.h"
#include "platform/native_message.h"
#include "platform/native_window.h"
#include "platform/time.h"
#include "platform/utf16.h"

namespace {

using platform::MsgKind;
using platform::NativeMessage;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

struct KeyStroke {
  int vk = 0;
  bool shift = false, ctrl = false, alt = false, extended = false;
  uint32_t ch = 0;  // character typed, 0 for none
};

// Reads "mod+mod+key" case-insensitively: "Shift+a" gives vk 'A' and ch 'A', while "ctrl+c" gives
// vk 'C' and ch 'c'. An unknown modifier or key returns false, leaving out partly filled.
bool ParseKey(const std::string& spec, KeyStroke& out) {
  namespace vk = platform::vk;
  std::string rest = spec;
  for (;;) {
    size_t plus = rest.find('+');
    // Peels one modifier per '+'; a '+' at the very end stays in the key name, which then matches
    // nothing.
    if (plus == std::string::npos || plus == rest.size() - 1) break;
    std::string mod = Lower(rest.substr(0, plus));
    if (mod == "shift") out.shift = true;
    else if (mod == "ctrl" || mod == "control") out.ctrl = true;
    else if (mod == "alt") out.alt = true;
    else return false;
    rest = rest.substr(plus + 1);
  }
  std::string key = Lower(rest);
  struct Named { const char* name; int vk; bool extended; uint32_t ch; };
  static const Named kNamed[] = {
      {"enter", vk::kReturn, false, 13}, {"return", vk::kReturn, false, 13}, {"escape", vk::kEscape, false, 27},
      {"esc", vk::kEscape, false, 27},   {"tab", vk::kTab, false, 9},        {"backspace", vk::kBack, false, 8},
      {"space", vk::kSpace, false, ' '}, {"up", vk::kUp, true, 0},           {"down", vk::kDown, true, 0},
      {"left", vk::kLeft, true, 0},      {"right", vk::kRight, true, 0},     {"insert", vk::kInsert, true, 0},
      {"delete", vk::kDelete, true, 0},  {"pageup", vk::kPrior, true, 0},    {"pagedown", vk::kNext, true, 0},
      {"home", vk::kHome, true, 0},      {"end", vk::kEnd, true, 0},
  };
  for (const Named& n : kNamed) {
    if (key == n.name) {
      out.vk = n.vk;
      out.extended = n.extended;
      out.ch = n.ch;
      return true;
    }
  }
  // F1 to F12 map to consecutive codes from kF1, so "f5" gives kF1 + 4, while "f13" or "f0" fails.
  if (key.size() >= 2 && key[0] == 'f' && isdigit(static_cast<unsigned char>(key[1]))) {
    int n = atoi(key.c_str() + 1);
    if (n < 1 || n > 12) return false;
    out.vk = vk::kF1 + n - 1;
    return true;
  }
  if (key.size() != 1) return false;
  char c = key[0];
  if (isalpha(static_cast<unsigned char>(c))) {
    out.vk = toupper(static_cast<unsigned char>(c));
    // Shift upper-cases letters only; digits and punctuation keep their unshifted character.
    out.ch = static_cast<uint32_t>(out.shift ? toupper(static_cast<unsigned char>(c)) : c);
    return true;
  }
  if (isdigit(static_cast<unsigned char>(c))) {
    out.vk = c;
    out.ch = static_cast<uint32_t>(c);
    return true;
  }
  static const struct { char c; int vk; } kPunct[] = {
      {';', vk::kOem1}, {'=', vk::kOemPlus}, {',', vk::kOemComma}, {'-', vk::kOemMinus}, {'.', vk::kOemPeriod},
      {'/', vk::kOem2}, {'`', vk::kOem3},    {'[', vk::kOem4},     {'\\', vk::kOem5},    {']', vk::kOem6},
      {'\'', vk::kOem7}};
  for (auto& p : kPunct) {
    if (p.c == c) {
      out.vk = p.vk;
      out.ch = static_cast<uint32_t>(c);
      return true;
    }
  }
  return false;
}


// Accepts exactly count integers and nothing more: "wait 100" passes, "wait 100 ms" fails; b is
// untouched when count is 1.
bool ReadInts(const std::string& rest, int count, int& a, int& b) {
  std::istringstream in(rest);
  if (!(in >> a)) return false;
  if (count == 2 && !(in >> b)) return false;
  std::string extra;
  return !(in >> extra);
}

}  // namespace

TReplay::TReplay(std::vector<Command> commands, std::string name)
    : commands_(std::move(commands)), name_(std::move(name)) {
  // The listener captures this, so the destructor must remove it; lines may come from any thread,
  // hence the lock.
  listener_ = AddLogListener([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(linesMutex_);
    logLines_.push_back(line);
  });
}

TReplay::~TReplay() { RemoveLogListener(listener_); }

std::unique_ptr<TReplay> TReplay::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read replay script " + path;
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), path, error);
}

std::unique_ptr<TReplay> TReplay::Parse(const std::string& text, const std::string& name, std::string& error) {
  std::vector<Command> commands;
  std::istringstream in(text);
  std::string raw;
  // Counts every line, blank and comment lines too, so errors and failures cite the file's own
  // line numbers.
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t start = raw.find_first_not_of(" \t");
    if (start == std::string::npos || raw[start] == '#') continue;
    std::string line = raw.substr(start);
    size_t space = line.find_first_of(" \t");
    Command c;
    c.name = line.substr(0, space);
    // The text is what follows the first run of spaces or tabs, so "text  hi there" stores "hi
    // there".
    c.text = space == std::string::npos ? std::string() : line.substr(line.find_first_not_of(" \t", space));
    c.line = lineNo;
    auto bad = [&](const std::string& why) {
      error = name + ":" + std::to_string(lineNo) + ": " + why + ": " + line;
      return nullptr;
    };
    if (c.name == "wait") {
      if (!ReadInts(c.text, 1, c.a, c.b) || c.a < 0) return bad("wait needs a number of milliseconds");
    } else if (c.name == "move" || c.name == "click" || c.name == "rclick" || c.name == "press" ||
               c.name == "release") {
      if (!ReadInts(c.text, 2, c.a, c.b)) return bad(c.name + " needs X and Y");
    } else if (c.name == "key") {
      KeyStroke k;
      // Keys are only validated here; Feed parses the text again when it plays the command.
      if (!ParseKey(c.text, k)) return bad("unknown key");
    } else if (c.name == "text" || c.name == "expect-log" || c.name == "screenshot" || c.name == "clipboard") {
      if (c.text.empty()) return bad(c.name + " needs an argument");
    } else if (c.name == "quit" || c.name == "close") {
      if (!c.text.empty()) return bad(c.name + " takes no argument");
    } else {
      return bad("unknown command");
    }
    commands.push_back(std::move(c));
  }
  // Reached only when every line passed; an empty or comment-only script gives a replay with no
  // commands, whose first Feed just posts Quit.
  return std::unique_ptr<TReplay>(new TReplay(std::move(commands), name));
}

void TReplay::Fail(const Command& c, const std::string& why) {
  // Failures don't stop the script; they are counted for Failed and Failures, and the message goes
  // both to the log and to stderr.
  ++failures_;
  std::string text = name_ + ":" + std::to_string(c.line) + ": " + why;
  // This also reaches the replay's own listener, so later expect-log checks see the failure lines
  // too.
  Log("Replay failed: %s", text.c_str());
  fprintf(stderr, "Replay failed: %s\n", text.c_str());
}

void TReplay::Feed(platform::NativeWindow& window) {
  uint32_t now = platform::TimeGetTime();
  if (waiting_) {
    // Until the wait has passed, each call returns at once without running anything.
    if (platform::TimeDiff(now, waitUntil_) < 0) return;
    waiting_ = false;
  }
  auto post = [&](MsgKind kind, int x = 0, int y = 0) {
    NativeMessage m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    window.Post(m);
  };
  while (next_ < commands_.size()) {
    const Command& c = commands_[next_++];
    if (c.name == "wait") {
      waiting_ = true;
      // The wait is measured from when the command is reached: "wait 250" at time 1000 holds until
      // 1250.
      waitUntil_ = now + static_cast<uint32_t>(c.a);
      return;
    }
    if (c.name == "expect-log") {
      bool found = false;
      {
        std::lock_guard<std::mutex> lock(linesMutex_);
        for (const std::string& l : logLines_) found = found || l.find(c.text) != std::string::npos;
      }
      if (!found) Fail(c, "no log line contains \"" + c.text + "\"");  // logs: outside the lock
      continue;
    }
    if (c.name == "screenshot") {
      // A missing renderer callback and a failed write both count as failures, and the script goes
      // on.
      if (!screenshot) Fail(c, "screenshots need the renderer, which is not running");
      else if (!screenshot(c.text)) Fail(c, "could not write " + c.text);
      continue;
    }
    if (c.name == "clipboard") {
      window.SetClipboardText(c.text);
      continue;
    }
    if (c.name == "quit") {
      post(MsgKind::Quit);
      quitPosted_ = true;
      next_ = commands_.size();
      return;
    }
    // Input: one command per call, so the game handles it before the next.
    if (c.name == "close") {
      post(MsgKind::Close);
    } else if (c.name == "move") {
      post(MsgKind::MouseMove, c.a, c.b);
    } else if (c.name == "click" || c.name == "rclick") {
      bool left = c.name == "click";
      // A click is a move, a button down and a button up at the same point, all posted in this
      // call.
      post(MsgKind::MouseMove, c.a, c.b);
      post(left ? MsgKind::LButtonDown : MsgKind::RButtonDown, c.a, c.b);
      post(left ? MsgKind::LButtonUp : MsgKind::RButtonUp, c.a, c.b);
    } else if (c.name == "press") {
      post(MsgKind::MouseMove, c.a, c.b);
      post(MsgKind::LButtonDown, c.a, c.b);
    } else if (c.name == "release") {
      post(MsgKind::MouseMove, c.a, c.b);
      post(MsgKind::LButtonUp, c.a, c.b);
    } else if (c.name == "key") {
      KeyStroke k;
      ParseKey(c.text, k);
      NativeMessage m;
      m.kind = MsgKind::KeyDown;
      m.vk = k.vk;
      m.extended = k.extended;
      m.shift = k.shift;
      m.ctrl = k.ctrl;
      m.alt = k.alt;
      window.Post(m);
      // With ctrl or alt held, or for keys without a character such as the arrows, only KeyDown
      // and KeyUp are posted.
      if (k.ch && !k.ctrl && !k.alt) {
        NativeMessage ch;
        ch.kind = MsgKind::Char;
        ch.charCode = k.ch;
        window.Post(ch);
      }
      // Reuses m, so KeyUp carries the same key and modifiers as KeyDown.
      m.kind = MsgKind::KeyUp;
      window.Post(m);
    } else if (c.name == "text") {
      // Each UTF-16 unit becomes its own Char message, so a character beyond the basic plane
      // arrives as two.
      for (uint32_t u : platform::Utf8ToUtf16Units(c.text)) {
        NativeMessage ch;
        ch.kind = MsgKind::Char;
        ch.charCode = u;
        window.Post(ch);
      }
    }
    return;
  }
  // When the script runs out without quit, one Quit is still posted, and quitPosted_ keeps it to
  // one.
  if (!quitPosted_) {
    post(MsgKind::Quit);
    quitPosted_ = true;
  }
}
