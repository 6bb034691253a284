/*
 * Writes metrics as ordered SetState calls on the process-wide TGameState. The sequence of keys
 * from "begin-status" to "end-status" forms one record, so those calls must not be reordered. The
 * scene name comes from the installed source function pointer.
 */
#include "game/adventure/play_metrics.h"

#include "app/game_state.h"

namespace {
PlayMetricsSceneSource gSceneSource = nullptr;
}

void CountMetric(const std::string& name) { TGameState::Get().SetState("++" + name, "1"); }

void RecordPlayEvent(const std::string& event, const std::string& first, const std::string& second) {
  TGameState& state = TGameState::Get();
  // Without a source, or when the source returns null, the scene value is written as the text
  // "NULL".
  const std::string* scene = gSceneSource ? gSceneSource() : nullptr;
  state.SetState("begin-status", event);
  state.SetState("add-value", scene ? *scene : std::string("NULL"));
  state.SetState("add-value", first);
  if (!second.empty()) state.SetState("add-value", second);
  state.SetState("end-status", event);
}

void SetPlayMetricsSceneSource(PlayMetricsSceneSource source) { gSceneSource = source; }

void RecordSceneLeft(const std::string& scene) {
  TGameState& state = TGameState::Get();
  state.SetState("begin-status", "SceneChange");
  state.SetState("add-value", scene);
  state.SetState("add-state", "HintsClicked");
  state.SetState("add-timer", "SceneTime");
  state.SetState("end-status", scene);
}

void RecordSceneEntered() {
  TGameState& state = TGameState::Get();
  state.SetState("SceneTime", "restart");
  state.SetState("SceneTime", "1");
}
