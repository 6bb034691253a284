#include <gtest/gtest.h>

#include "app/dll_game_state.h"
#include "app/game_state.h"

namespace {

TEST(GameStatePlugins, AcceptedPluginAnswersAndRejectedOnesAreSkipped) {
  TGameState::Destroy();
  // The folder holds one good plug-in, one whose CreateHandler returns null
  // and one without the exports (a copy of an ordinary library).
  EXPECT_EQ(LoadGameStatePlugins(LK_PLUGIN_DIR), 1);
  auto& gs = TGameState::Get();
  EXPECT_TRUE(gs.QueryMuteGame());
  gs.SetState("plugin", "x");
  EXPECT_EQ(gs.GetState("plugin"), "seen:x");
  TGameState::Destroy();  // hands the handler back and unloads the module
}

TEST(GameStatePlugins, MissingModuleIsNotAccepted) {
  EXPECT_EQ(TDllGameState::Load("/nonexistent/x.qmmod.so"), nullptr);
}

}  // namespace
