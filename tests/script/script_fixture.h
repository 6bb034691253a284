#pragma once
// Shared set-up for script host tests: an asset cache, files in memory and
// the log lines of each test.
#include <gtest/gtest.h>

#include "../common/log_and_files.h"
#include "res/asset_manager.h"

class ScriptTestBase : public ::testing::Test, protected LogAndMemoryFiles {
 protected:
  void SetUp() override { SetAssetManager(&assets_); }
  void TearDown() override { SetAssetManager(nullptr); }

  TAssetManager assets_;
};
