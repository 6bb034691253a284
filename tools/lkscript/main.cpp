// lkscript: runs scripts of the dialect stand-alone.
//   lkscript [options] [script [args...]]
//     -e TEXT   run TEXT
//     -         run standard input
//     -c IN -o OUT   compile IN and write the precompiled chunk to OUT
// The script's arguments are in the global table `arg` (arg[0] is the script
// name). A script error prints the message on standard error and exits 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

namespace {

const char* const kProgName = "lkscript";

// Standard output is flushed first so the message appears after anything the script already
// printed; the message is then written with the program name in front.
void message(const char* msg) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", kProgName, msg);
  std::fflush(stderr);
}

// A nonzero status leaves the error value on top of the stack. It is printed and popped so the
// stack stays level, and the status is returned unchanged so callers can test it in place.
int report(lua_State* L, int status) {
  if (status != 0) {
    const char* msg = lua_tostring(L, -1);
    if (msg == nullptr) msg = "(error object is not a string)";
    message(msg);
    lua_pop(L, 1);
  }
  return status;
}

// There is no message handler, so a failure leaves only the error value on the stack, which report
// then prints.
int docall(lua_State* L, int nargs) { return lua_pcall(L, nargs, LUA_MULTRET, 0); }

int usage() {
  std::fprintf(stderr,
               "usage: %s [options] [script [args]]\n"
               "  -e stat   execute string `stat'\n"
               "  -         execute stdin\n"
               "  -c in.lua -o out.luc   precompile a script\n",
               kProgName);
  return 1;
}

int writer(lua_State*, const void* p, size_t size, void* data) {
  return std::fwrite(p, 1, size, static_cast<FILE*>(data)) == size ? 0 : 1;
}

// The file is loaded without being run, which leaves the chunk on top for lua_dump. fclose is
// checked as well, since buffered bytes can still fail to reach the file there.
int compile(lua_State* L, const char* in, const char* out) {
  if (report(L, luaL_loadfile(L, in)) != 0) return 1;
  FILE* f = std::fopen(out, "wb");
  if (!f) {
    std::string m = std::string("cannot open ") + out;
    message(m.c_str());
    return 1;
  }
  int ok = lua_dump(L, writer, f);
  bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    std::string m = std::string("cannot write ") + out;
    message(m.c_str());
    return 1;
  }
  return 0;
}

void openlibs(lua_State* L) {
  luaopen_base(L);
  luaopen_table(L);
  luaopen_io(L);
  luaopen_string(L);
  luaopen_math(L);
  lua_settop(L, 0);
}

// Arguments are numbered relative to the script's slot. For argv {lkscript, -e, x=1, s.lua, a}
// with script 3, s.lua gets 0, a gets 1, the earlier words get -3 to -1, and n = 5 - 3 - 1 = 1.
void setargs(lua_State* L, char** argv, int argc, int script) {
  lua_newtable(L);
  for (int i = 0; i < argc; i++) {
    lua_pushnumber(L, i - script);
    lua_pushstring(L, argv[i]);
    lua_rawset(L, -3);
  }
  lua_pushliteral(L, "n");
  lua_pushnumber(L, argc - script - 1);
  lua_rawset(L, -3);
  lua_setglobal(L, "arg");
}

int run(lua_State* L, int argc, char** argv) {
  // "-c" counts only as the first word and needs exactly -c IN -o OUT.
  if (argc >= 2 && std::strcmp(argv[1], "-c") == 0) {
    if (argc != 5 || std::strcmp(argv[3], "-o") != 0) return usage();
    return compile(L, argv[2], argv[4]);
  }
  int i = 1;
  bool ranany = false;
  // Words are read left to right. Each -e chunk runs at once and its first failure ends the
  // program. The first script name or "-" ends the scan, and the words after it become that
  // script's arguments.
  for (; i < argc; i++) {
    const char* a = argv[i];
    if (std::strcmp(a, "-e") == 0) {
      if (++i >= argc) return usage();
      if (report(L, luaL_loadbuffer(L, argv[i], std::strlen(argv[i]), "=(command line)")) != 0) return 1;
      if (report(L, docall(L, 0)) != 0) return 1;
      lua_settop(L, 0);
      ranany = true;
    } else if (std::strcmp(a, "-") == 0) {
      setargs(L, argv, argc, i);
      if (report(L, luaL_loadfile(L, nullptr)) != 0) return 1;
      if (report(L, docall(L, 0)) != 0) return 1;
      return 0;
    } else if (a[0] == '-' && a[1] != '\0') {
      return usage();
    } else {
      setargs(L, argv, argc, i);
      if (report(L, luaL_loadfile(L, a)) != 0) return 1;
      if (report(L, docall(L, 0)) != 0) return 1;
      return 0;
    }
  }
  // Standard input runs only when neither -e nor a script was given, so "lkscript -e x" never
  // waits for input.
  if (!ranany) {
    setargs(L, argv, argc, 0);
    if (report(L, luaL_loadfile(L, nullptr)) != 0) return 1;
    if (report(L, docall(L, 0)) != 0) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  lua_State* L = lua_open();
  if (L == nullptr) {
    message("cannot create state: not enough memory");
    return 1;
  }
  openlibs(L);
  int status = run(L, argc, argv);
  std::fflush(stdout);
  lua_close(L);
  return status;
}
