#pragma once
// TGameState: the process-wide key/value state shared by scripts and
// handlers (plug-ins, the portal handler).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TGameStateHandler {
 public:
  virtual ~TGameStateHandler() = default;
  // true: consumed; later handlers and the built-in handling do not run.
  virtual bool OnSetState(const std::string& key, const std::string& value) { return false; }
  virtual std::string FilterState(const std::string& key, const std::string& value) { return value; }
  virtual bool QueryRestartMode() { return false; }
  virtual bool QueryJumpToMenu() { return false; }
  virtual bool QueryMuteGame() { return false; }
  virtual bool IsHalted() { return false; }
};

class TGameState {
 public:
  // The singleton; made on first use.
  static TGameState& Get();
  static bool Exists();
  static void Destroy();

  void SetState(const std::string& key, const std::string& value);
  void SetState(const std::string& key, int number);
  std::string GetState(const std::string& key);
  bool QueryMuteGame();
  bool QueryRestartMode();
  bool QueryJumpToMenu();
  bool IsHalted();
  void AddHandler(std::unique_ptr<TGameStateHandler> handler);

  // The master volume of the sound manager, reached through these hooks so
  // the state does not depend on the sound code.
  std::function<float()> getMasterVolume;
  std::function<void(float)> setMasterVolume;
  float savedMasterVolume() const { return savedVolume_; }

  ~TGameState();

 private:
  TGameState() = default;
  std::map<std::string, std::string> values_;
  std::vector<std::unique_ptr<TGameStateHandler>> handlers_;
  float savedVolume_ = 0.0f;
  bool volumeSaved_ = false;
};
