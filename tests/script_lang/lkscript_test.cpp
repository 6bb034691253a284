// The stand-alone tool: arguments, -e, standard input, precompiling and the
// exit status of a failing script.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Creates the directory on every call, so a fresh LK_TEST_TMP path works before anything is
// written into it; without the variable the scratch area is /tmp.
std::string TempDir() {
  const char* t = std::getenv("LK_TEST_TMP");
  std::string dir = t ? t : "/tmp";
  std::filesystem::create_directories(dir);
  return dir;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

struct Result {
  int status;
  std::string out;
  std::string err;
};

// Every call reuses the same three file names in the scratch directory, so runs must not overlap;
// `input` becomes the tool's standard input, and an empty string gives it an empty stdin.
Result RunTool(const std::string& args, const std::string& input = "") {
  std::string dir = TempDir();
  std::string in = dir + "/lkscript_in.txt", out = dir + "/lkscript_out.txt", err = dir + "/lkscript_err.txt";
  WriteFile(in, input);
  // LK_BIN_DIR is a compile-time path to the built tool; the shell redirects stdin, stdout and
  // stderr to the files so both streams can be compared afterwards.
  std::string cmd = std::string(LK_BIN_DIR) + "/lkscript " + args + " < '" + in + "' > '" + out + "' 2> '" + err + "'";
  int rc = std::system(cmd.c_str());
  Result r;
  // The exit code sits in bits 8 to 15 of the wait status: a tool exiting with 1 gives rc 256, and
  // (256 >> 8) & 0xff is 1.
  r.status = (rc >> 8) & 0xff;  // std::system gives the wait status here
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

TEST(Lkscript, RunsAFileWithArguments) {
  std::string script = TempDir() + "/args.lua";
  WriteFile(script, "print(arg[0] ~= nil, arg[1], arg[2], arg.n)\nprint(L\"w\\x263A\")\n");
  // arg.n is expected to be 2 here: it counts only the words after the script path.
  Result r = RunTool("'" + script + "' one two");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("true\tone\ttwo\t2\nw\xE2\x98\xBA\n", r.out);
}

TEST(Lkscript, ExpressionAndStandardInput) {
  // The lone "-" makes the tool read a chunk from standard input after the -e chunk, so the
  // expected output lists the -e result first.
  Result r = RunTool("-e \"print(1 + 1)\" -", "print('from stdin', io ~= nil)");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("2\nfrom stdin\ttrue\n", r.out);
}

TEST(Lkscript, ErrorsGoToStandardErrorWithExitStatusOne) {
  std::string script = TempDir() + "/fail.lua";
  WriteFile(script, "local x = 1\nlocal y = nil\nprint(x + y)\n");
  Result r = RunTool("'" + script + "'");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_NE(std::string::npos, r.err.find("fail.lua:3: attempt to perform arithmetic on local `y' (a nil value)"))
      << r.err;
  Result syntax = RunTool("-e \"x = = 1\"");
  EXPECT_EQ(1, syntax.status);
  EXPECT_NE(std::string::npos, syntax.err.find("(command line):1: unexpected symbol near `='")) << syntax.err;
}

TEST(Lkscript, PrecompiledChunkRunsLikeTheSource) {
  std::string src = TempDir() + "/prog.lua";
  std::string luc = TempDir() + "/prog.luc";
  WriteFile(src, "local t = {} for i = 1, 3 do t[i] = i * i end print(table.concat(t, ' '), 5 ^ 3)\n");
  // Compiles without running: the source goes to -o as a precompiled chunk, which the tool then
  // runs the same way it runs source text.
  Result c = RunTool("-c '" + src + "' -o '" + luc + "'");
  ASSERT_EQ(0, c.status) << c.err;
  std::string bytes = ReadFile(luc);
  ASSERT_GE(bytes.size(), 5u);
  EXPECT_EQ(std::string("\033Lua\x50"), bytes.substr(0, 5));
  Result a = RunTool("'" + src + "'");
  Result b = RunTool("'" + luc + "'");
  EXPECT_EQ(0, b.status) << b.err;
  EXPECT_EQ("1 4 9\t6\n", a.out);
  EXPECT_EQ(a.out, b.out);
  // The missing source file must fail with status 1 and a "cannot read" message, not leave a
  // partial output file behind as success.
  Result bad = RunTool("-c '" + TempDir() + "/missing.lua' -o '" + luc + "'");
  EXPECT_EQ(1, bad.status);
  EXPECT_NE(std::string::npos, bad.err.find("cannot read")) << bad.err;
}

}  // namespace
