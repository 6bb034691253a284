#pragma once
// Replay scripts: input and checks fed to the game on the virtual clock.
// One command per line:
//   wait MS | move X Y | click X Y | rclick X Y | press X Y | release X Y |
//   key NAME | text STRING | clipboard TEXT | screenshot PATH |
//   expect-log TEXT | close | quit
// "press"/"release" hold and let go of the left button ("move" between them
// drags); "clipboard" puts text on the clipboard; "close" asks to close the
// window as the user would; "quit" ends the game.
// Blank lines and lines starting with "#" are ignored.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class NativeWindow;
}

class TReplay {
 public:
  struct Command {
    std::string name;
    std::string text;  // the rest of the line
    int a = 0, b = 0;
    int line = 0;
  };

  // Null with `error` set when the file cannot be read or a line is bad.
  static std::unique_ptr<TReplay> Load(const std::string& path, std::string& error);
  static std::unique_ptr<TReplay> Parse(const std::string& text, const std::string& name, std::string& error);
  ~TReplay();

  // Runs the script up to its next wait or input command, posting input to
  // the window. Called whenever the game looks for a message.
  void Feed(platform::NativeWindow& window);

  bool Failed() const { return failures_ > 0; }
  int Failures() const { return failures_; }
  bool Finished() const { return next_ >= commands_.size() && quitPosted_; }

  // Writes the screen to a PNG file; unset until the renderer provides it.
  std::function<bool(const std::string& path)> screenshot;

 private:
  TReplay(std::vector<Command> commands, std::string name);
  void Fail(const Command& c, const std::string& why);

  std::vector<Command> commands_;
  std::string name_;
  size_t next_ = 0;
  bool waiting_ = false;
  uint32_t waitUntil_ = 0;
  bool quitPosted_ = false;
  int failures_ = 0;
  int listener_ = 0;
  std::mutex linesMutex_;  // lines arrive from every thread that logs
  std::vector<std::string> logLines_;
};
