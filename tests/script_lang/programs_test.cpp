// Whole programs from tests/data/script_lang: each X.lua runs in a fresh state
// and its printed output must equal X.expected.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "script_env.h"

namespace {

// Opens in binary so line endings compare byte for byte; a missing file yields an empty string,
// which the source check below turns into a failure.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ProgramTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramTest, OutputMatches) {
  std::string name = GetParam();
  std::string dir = std::string(LK_TEST_DATA) + "/script_lang/";
  std::string source = ReadFile(dir + name + ".lua");
  std::string expected = ReadFile(dir + name + ".expected");
  ASSERT_FALSE(source.empty());
  ScriptEnv env;
  // A chunk name starting with "@" is taken as a file name, so error messages read like
  // "closures.lua:12: ...".
  ASSERT_TRUE(env.Run(source, "@" + name + ".lua")) << env.error();
  EXPECT_EQ(expected, env.output());
}

// Each name stands for NAME.lua and NAME.expected under LK_TEST_DATA/script_lang.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest,
                         ::testing::Values("closures", "varargs", "metatables", "coroutines", "gc_weak", "strings",
                                           "tables", "errors", "recursion", "dialect"));

}  // namespace
