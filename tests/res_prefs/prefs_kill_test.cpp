// A store killed while it saves leaves a whole file: the last generation it
// reported saved, or the one it was writing, never a mix or a torn file.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "res/whole_file.h"
#include "tests/res_prefs/prefs_fixture.h"

namespace {

constexpr int kFlags = 40;
constexpr int kKills = 200;

std::string FlagName(int i) { return "flag" + std::to_string(i); }
// A text whose size changes with the generation, so a torn write would show
// as a length or content mismatch.
std::string TextOf(int generation) {
  return std::string(static_cast<size_t>(generation * 7919 % 6000), static_cast<char>('a' + generation % 26));
}

// The child: saves generation after generation, reporting each one done.
[[noreturn]] void SaveGenerations(int first, int reportFd) {
  TPrefs prefs(true);
  for (int generation = first;; ++generation) {
    for (int i = 0; i < kFlags; ++i) prefs.WriteInt(FlagName(i), generation, i % 3 - 1, false);
    prefs.WriteString("text", TextOf(generation), 0, false);
    if (!prefs.Flush()) _exit(3);
    if (write(reportFd, &generation, sizeof generation) != sizeof generation) _exit(4);
  }
}

using PrefsKill = PrefsFixture;

TEST_F(PrefsKill, AKilledSaveLeavesTheOldOrTheNewGenerationWhole) {
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> delayMicros(0, 15000);
  int lastDone = -1, onDisk = -1, newerThanReported = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      SaveGenerations(onDisk + 1, fds[1]);
    }
    close(fds[1]);
    // Let one save finish first, so every round makes progress however slow
    // the machine (or a sanitizer) makes the child; then kill at a random
    // moment of the saves that follow.
    int first;
    ASSERT_EQ(read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
    lastDone = first;
    usleep(static_cast<useconds_t>(delayMicros(rng)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own with " << WEXITSTATUS(status);
    int reported;
    while (read(fds[0], &reported, sizeof reported) == sizeof reported) lastDone = reported;
    close(fds[0]);

    log_.clear();
    TPrefs prefs(false);
    ASSERT_TRUE(LogLines("TPrefs").empty()) << "kill " << kill << ": " << log_[0];
    // At least the newest generation known to be saved (reported, or seen
    // on disk before), at most the one after it that was being written.
    int known = std::max(lastDone, onDisk);
    int generation = prefs.ReadInt(FlagName(0), -1, -1);
    ASSERT_GE(generation, known) << "kill " << kill << ": an older generation than the last one saved";
    ASSERT_LE(generation, known + 1) << "kill " << kill;
    for (int i = 0; i < kFlags; ++i)
      ASSERT_EQ(prefs.ReadInt(FlagName(i), -1, i % 3 - 1), generation) << "kill " << kill << ", flag " << i;
    ASSERT_EQ(prefs.ReadString("text", "<absent>", 0), TextOf(generation)) << "kill " << kill;
    if (generation > known) ++newerThanReported;
    onDisk = generation;
  }
  EXPECT_GT(onDisk, 0);
  RecordProperty("generations", onDisk);
  RecordProperty("saved_but_not_reported", newerThanReported);

  // The temporary files of killed saves go at the next start.
  int abandoned = 0;
  for (const auto& e : std::filesystem::directory_iterator(root_ / "user"))
    abandoned += e.path().extension() == ".lktmp";
  RecordProperty("abandoned_temporary_files", abandoned);
  RemoveAbandonedReplacements();
  for (const auto& e : std::filesystem::directory_iterator(root_ / "user"))
    EXPECT_EQ(e.path().extension(), ".dat") << e.path();
}

}  // namespace
