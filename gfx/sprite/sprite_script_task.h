#pragma once
// The tasks behind an animated sprite's plays.
//
// TSpriteScriptTask: one play, a coroutine of the sprite's script host. It
// starts by resuming a global function of the host and is resumed on every
// tick it is due; it unschedules itself when the function returns or fails.
//
// TScriptTaskLink: what the task list owns for a script task. It forwards to
// the task while the task lives and keeps the task (and its host state)
// alive while the coroutine runs, so a script that ends its own sprite is
// not freed under itself. Once the task is gone the link finishes and its
// list deletes it.
#include <memory>
#include <string>

#include "app/task.h"
#include "script/script.h"

class TSpriteScriptTask : public TScript {
 public:
  TSpriteScriptTask(lua_State* host, TClock* clock);

  // Resumes the coroutine with the global function `name`. A failure logs
  // "TAnimatedSprite::Play: lua_resume error: %s"; returns the status.
  int Start(const std::string& name);
  bool Animate() override;
  // Suspended in a yield, or running right now.
  bool Alive() const;

 private:
  int ResumeCoroutine(int nargs);
  bool running_ = false;
};

class TScriptTaskLink : public TTask {
 public:
  // `host` may be empty (the link of a host's own task).
  TScriptTaskLink(std::weak_ptr<TScript> task, std::weak_ptr<TScript> host);
  bool ShouldRun(int phase) override;
  bool DoTask() override;

 private:
  std::weak_ptr<TScript> task_;
  std::weak_ptr<TScript> host_;
};
