// The game executable.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "main/platform_main.h"

namespace {

void PrintHelp() {
  printf(
      "Usage: brambly [options]\n"
      "  --headless          run without a window or audio device\n"
      "  --replay=FILE       play a replay script on a virtual clock (see README)\n"
      "  --record-audio=FILE with --headless, write what was heard as a WAV file\n"
      "  --multiple          allow more than one running copy\n"
      "  options=K=V&K2=V2   set settings\n"
      "  -wd=FOLDER          switch the current directory first\n"
      "  --cheat CODE        unlock code for the cheat features\n"
      "  --stringtest        show string labels masked\n"
      "  -wnd=HEX            run inside the host window with that X11 id\n"
      "  --help, --version   print this text or the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Every argument is scanned for --help and --version before any start-up, and the first one
  // found wins, so "--version --help" prints only the version. Either one exits with 0.
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0) {
      PrintHelp();
      return 0;
    }
    if (strcmp(argv[i], "--version") == 0) {
      printf("brambly %s\n", LK_VERSION_TEXT);
      return 0;
    }
  }
  // The game's default settings go in first, so the settings file and options= read inside
  // PlatformMain can replace them.
  GamePreInit();
  // PlatformMain reads its options from this single joined string, and its result becomes the
  // process exit code.
  return PlatformMain(JoinCommandLine(argc, argv), &GameMain);
}
