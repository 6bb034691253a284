#pragma once
// TWindowScript: the main script state of the window system. It holds the
// window creators, the stack of windows under construction, and the link
// between window messages and the main script coroutine.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/script.h"
#include "ui/window.h"

class TMessage;
class TLuaFunction;
class TLuaTable;
class TModalWindow;
class TWindowStyle;

// Told about every window made from a description table.
class TWindowCreationHook {
 public:
  virtual ~TWindowCreationHook() = default;
  virtual void OnWindowCreated(TWindow* window, const TWindowStyle& style) = 0;
};

// The movie player's part in scripts ("StartMovie", "IsMoviePlaying",
// "StopMovie").
class TScriptMoviePlayer {
 public:
  virtual ~TScriptMoviePlayer() = default;
  virtual bool Start(const std::string& file, bool translate, bool allowInput) = 0;
  virtual bool IsPlaying() = 0;
  virtual void Stop() = 0;
};

class TWindowScript : public TScript {
 public:
  static constexpr int kWaitingForMessage = 3;

  // Opens the main state, registers the engine functions, the window
  // creators and the message metatable, and runs the built-in layout
  // library. Installs itself in the window manager when there is one.
  TWindowScript();
  ~TWindowScript() override;

  static TWindowScript* FromState(lua_State* L);

  // Registers a creator and defines the script constructor of that name.
  void RegisterCreator(const std::string& typeName, TWindowCreator creator);
  TWindowCreator FindCreator(const std::string& typeName) const;
  // The "PushModal" function (the game registers it again at start-up).
  void RegisterPushModal();

  // The window manager's last resort for a message (and the way deferred
  // calls reach the coroutine): resumes a coroutine waiting for messages,
  // runs the command of one suspended elsewhere, or queues for the scripts.
  void DeliverToScript(std::unique_ptr<TMessage> message, std::unique_ptr<TLuaFunction> command);

  // The top modal layer changed (null: there is none).
  void SetTopLayer(TModalWindow* layer);
  const std::vector<TWindow*>& BuildStack() const { return buildStack_; }
  TWindow* CurrentWindow() const { return buildStack_.empty() ? nullptr : buildStack_.back(); }
  void ForgetWindow(TWindow* window);

  int WaitState() const { return waitState_; }
  void SetWaitState(int s) { waitState_ = s; }
  // A close of the game window was requested.
  void SetClosing() { closing_ = true; }
  bool IsClosing() const { return closing_; }
  // Resumes the coroutine once with no values when it is suspended.
  void ResumeOnce();

  void SetCreationHook(TWindowCreationHook* hook) { creationHook_ = hook; }
  void SetMoviePlayer(TScriptMoviePlayer* player) { moviePlayer_ = player; }
  TScriptMoviePlayer* MoviePlayer() const { return moviePlayer_; }
  void SetStringsLoaded(bool on) { stringsLoaded_ = on; }
  bool StringsLoaded() const { return stringsLoaded_; }

  bool Animate() override;

  // Engine functions bound as methods. GenericCreate answers whether the
  // window was made (and pushed on the build stack).
  bool GenericCreate(std::unique_ptr<TLuaTable> t);
  void PopWindow();
  void PostCreate(std::unique_ptr<TLuaTable> t, std::string typeName);

 protected:
  bool DeferCall(std::unique_ptr<TLuaFunction>& closure) override;

 private:
  void RegisterEngineFunctions();
  bool RunLibrary();

  std::vector<TWindow*> buildStack_;
  std::map<std::string, TWindowCreator> creators_;
  int waitState_ = 0;
  bool closing_ = false;
  bool stringsLoaded_ = false;
  TWindowCreationHook* creationHook_ = nullptr;
  TScriptMoviePlayer* moviePlayer_ = nullptr;
};
