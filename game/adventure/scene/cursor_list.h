#pragma once
// TCursorList: the game's named mouse cursors. Each entry has a hot spot and
// two pictures, a plain one ("base.sw", loaded as a simple surface) that
// becomes the display's cursor image and one for the overlay slot
// ("base.hw"). Pictures load the first time their cursor is activated.
// The list is filled from "cursorlist" in the scene list and by items that
// become the one in use.
#include <map>
#include <memory>
#include <set>
#include <string>

class TTexture;

class TCursorList {
 public:
  static TCursorList& Get();

  // Adds a cursor unless the name is already known; true when added.
  bool Register(const std::string& name, const std::string& softwareImage, const std::string& hardwareImage, int hotX,
                int hotY);
  bool Has(const std::string& name) const { return entries_.count(name) != 0; }
  // Shows the named cursor. The current name again does nothing; an unknown
  // name, or one whose picture does not load, is logged (once per name: the
  // scene asks every step) and the previous cursor stays. True when `name`
  // is the current cursor afterwards.
  bool Activate(const std::string& name);
  const std::string& Current() const { return current_; }
  // Forgets every cursor (a new scene list).
  void Clear();

 private:
  struct Entry {
    std::string softwareImage, hardwareImage;
    int hotX = 0, hotY = 0;
    std::shared_ptr<TTexture> software, hardware;
    bool loaded = false;
  };
  std::map<std::string, Entry> entries_;
  std::string current_;
  std::set<std::string> reported_;
};
