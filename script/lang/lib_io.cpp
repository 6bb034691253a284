// io and os libraries for the stand-alone tool (game states do not open
// them). Files are C streams held in userdata with the "FILE*" metatable.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"

namespace {

constexpr const char* FILEHANDLE = "FILE*";

// closable is false for the three standard streams, so close and the finalizer leave them open. A
// null f marks a closed file.
struct LFile {
  FILE* f;
  bool closable;
};

// Success gives true. Failure gives nil, the errno text (prefixed with the file name when one is
// given) and the errno number.
int pushresult(lua_State* L, bool ok, const char* filename) {
  if (ok) {
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushnil(L);
  if (filename)
    lua_pushfstring(L, "%s: %s", filename, std::strerror(errno));
  else
    lua_pushfstring(L, "%s", std::strerror(errno));
  lua_pushnumber(L, errno);
  return 3;
}

LFile* tofile(lua_State* L, int idx) {
  LFile* p = static_cast<LFile*>(luaL_checkudata(L, idx, FILEHANDLE));
  if (p == nullptr) luaL_argerror(L, idx, "bad file");
  if (p->f == nullptr) luaL_error(L, "attempt to use a closed file");
  return p;
}

// The "FILE*" metatable must already be in the registry, as luaopen_io creates it, so the userdata
// gets the file methods and finalizer.
LFile* newfile(lua_State* L, FILE* f, bool closable) {
  LFile* p = static_cast<LFile*>(lua_newuserdata(L, sizeof(LFile)));
  p->f = f;
  p->closable = closable;
  luaL_getmetatable(L, FILEHANDLE);
  lua_setmetatable(L, -2);
  return p;
}

int aux_close(lua_State* L, int idx) {
  LFile* p = tofile(L, idx);
  if (!p->closable) {
    lua_pushnil(L);
    lua_pushliteral(L, "cannot close standard file");
    return 2;
  }
  // f is cleared even when fclose fails, so later calls through tofile report a closed file.
  bool ok = std::fclose(p->f) == 0;
  p->f = nullptr;
  return pushresult(L, ok, nullptr);
}

// The finalizer closes only files that are still open and closable; standard streams stay open.
int io_gc(lua_State* L) {
  LFile* p = static_cast<LFile*>(luaL_checkudata(L, 1, FILEHANDLE));
  if (p && p->f && p->closable) std::fclose(p->f);
  if (p) p->f = nullptr;
  return 0;
}

int io_tostring(lua_State* L) {
  LFile* p = static_cast<LFile*>(luaL_checkudata(L, 1, FILEHANDLE));
  if (p && p->f)
    lua_pushfstring(L, "file (%p)", (void*)p->f);
  else
    lua_pushliteral(L, "file (closed)");
  return 1;
}

int io_open(lua_State* L) {
  const char* filename = luaL_checkstring(L, 1);
  const char* mode = luaL_optstring(L, 2, "r");
  FILE* f = std::fopen(filename, mode);
  if (!f) return pushresult(L, false, filename);
  newfile(L, f, true);
  return 1;
}

// Default input and output live in the registry.
void getdefault(lua_State* L, const char* key) {
  lua_pushstring(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// A string argument opens that file with mode and makes it the default. A file handle is validated
// and becomes the default. With no argument nothing changes. In each case the current default from
// the registry is returned.
int g_iofile(lua_State* L, const char* key, const char* mode) {
  if (!lua_isnoneornil(L, 1)) {
    const char* filename = lua_tostring(L, 1);
    lua_pushstring(L, key);
    if (filename) {
      FILE* f = std::fopen(filename, mode);
      if (!f) luaL_error(L, "%s: %s", filename, std::strerror(errno));
      newfile(L, f, true);
    } else {
      tofile(L, 1);
      lua_pushvalue(L, 1);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  getdefault(L, key);
  return 1;
}

int io_input(lua_State* L) { return g_iofile(L, "_IO_input", "r"); }
int io_output(lua_State* L) { return g_iofile(L, "_IO_output", "w"); }

// Reads up to a newline, which is consumed but not kept. It fails only when not one character was
// read, so "abc" at end of file without a newline still yields "abc", and an empty line yields "".
bool read_line(lua_State* L, FILE* f) {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back((char)c);
  }
  if (!any) return false;
  lua_pushlstring(L, line.data(), line.size());
  return true;
}

void read_all(lua_State* L, FILE* f) {
  std::string all;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
  lua_pushlstring(L, all.data(), all.size());
}

// A short read returns fewer bytes. It fails only when n is positive and nothing could be read.
bool read_chars(lua_State* L, FILE* f, size_t n) {
  std::string s(n, '\0');
  size_t r = std::fread(&s[0], 1, n, f);
  s.resize(r);
  lua_pushlstring(L, s.data(), s.size());
  return r > 0 || n == 0;
}

// Arguments run from index first; each format adds one result, and n - first counts them. With no
// format a single line is read. Once a format fails, the rest are skipped and nil stands as the
// last result.
int g_read(lua_State* L, FILE* f, int first) {
  int nargs = lua_gettop(L) - 1;
  bool success = true;
  int n;
  if (nargs == 0) {
    success = read_line(L, f);
    n = first + 1;
  } else {
    luaL_checkstack(L, nargs + LUA_MINSTACK, "too many arguments");
    for (n = first; nargs-- && success; n++) {
      if (lua_type(L, n) == LUA_TNUMBER) {
        size_t l = (size_t)lua_tonumber(L, n);
        // A count of 0 reads nothing. It peeks one character to test for end of file and yields ""
        // if more data follows.
        if (l == 0) {
          int c = std::getc(f);
          std::ungetc(c, f);
          lua_pushlstring(L, nullptr, 0);
          success = (c != EOF);
        } else {
          success = read_chars(L, f, l);
        }
      } else {
        const char* p = lua_tostring(L, n);
        luaL_argcheck(L, p && p[0] == '*', n, "invalid option");
        switch (p[1]) {
          case 'n': {
            double d;
            success = std::fscanf(f, "%lf", &d) == 1;
            if (success) lua_pushnumber(L, d);
            break;
          }
          case 'l':
            success = read_line(L, f);
            break;
          case 'a':
            read_all(L, f);
            success = true;
            break;
          default:
            return luaL_argerror(L, n, "invalid format");
        }
      }
    }
  }
  if (!success) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  return n - first;
}

int io_read(lua_State* L) {
  getdefault(L, "_IO_input");
  LFile* p = tofile(L, -1);
  lua_pop(L, 1);
  lua_pushnil(L);
  // A placeholder is inserted at index 1 so formats start at index 2, the same place as in f:read.
  lua_insert(L, 1);  // keep argument numbering of f:read
  return g_read(L, p->f, 2);
}

int f_read(lua_State* L) { return g_read(L, tofile(L, 1)->f, 2); }

int g_write(lua_State* L, FILE* f, int arg) {
  int nargs = lua_gettop(L) - 1;
  bool status = true;
  for (; nargs--; arg++) {
    if (lua_type(L, arg) == LUA_TNUMBER) {
      // Numbers are written with up to 14 significant digits. After the first failure, && skips
      // the remaining writes.
      status = status && std::fprintf(f, "%.14g", lua_tonumber(L, arg)) > 0;
    } else {
      size_t l;
      const char* s = luaL_checklstring(L, arg, &l);
      status = status && (std::fwrite(s, 1, l, f) == l);
    }
  }
  return pushresult(L, status, nullptr);
}

int io_write(lua_State* L) {
  getdefault(L, "_IO_output");
  LFile* p = tofile(L, -1);
  lua_pop(L, 1);
  lua_pushnil(L);
  lua_insert(L, 1);
  return g_write(L, p->f, 2);
}

int f_write(lua_State* L) { return g_write(L, tofile(L, 1)->f, 2); }

// Upvalue 1 is the file userdata. Upvalue 2 says whether to close it at end of file: true for
// io.lines(name), false for f:lines and the default input. Returning nothing ends the for loop.
int io_lines_aux(lua_State* L) {
  LFile* p = static_cast<LFile*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (!p || !p->f) return luaL_error(L, "file is already closed");
  if (read_line(L, p->f)) return 1;
  if (lua_toboolean(L, lua_upvalueindex(2))) {
    std::fclose(p->f);
    p->f = nullptr;
  }
  return 0;
}

int f_lines(lua_State* L) {
  tofile(L, 1);
  lua_pushvalue(L, 1);
  lua_pushboolean(L, 0);
  lua_pushcclosure(L, io_lines_aux, 2);
  return 1;
}

int io_lines(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    getdefault(L, "_IO_input");
    lua_replace(L, 1);
    return f_lines(L);
  }
  const char* filename = luaL_checkstring(L, 1);
  FILE* f = std::fopen(filename, "r");
  if (!f) luaL_error(L, "%s: %s", filename, std::strerror(errno));
  newfile(L, f, true);
  lua_pushboolean(L, 1);
  lua_pushcclosure(L, io_lines_aux, 2);
  return 1;
}

int io_close(lua_State* L) {
  // With no argument the stack is empty, so the pushed default output lands at index 1.
  if (lua_isnone(L, 1)) getdefault(L, "_IO_output");
  return aux_close(L, 1);
}

int f_close(lua_State* L) { return aux_close(L, 1); }

int f_flush(lua_State* L) { return pushresult(L, std::fflush(tofile(L, 1)->f) == 0, nullptr); }

int io_flush(lua_State* L) {
  getdefault(L, "_IO_output");
  return pushresult(L, std::fflush(tofile(L, -1)->f) == 0, nullptr);
}

// Whence defaults to "cur" and offset to 0, so f:seek() reports the current position and
// f:seek("end") reports the file size. On success the new position is returned.
int f_seek(lua_State* L) {
  static const int mode[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  static const char* const modenames[] = {"set", "cur", "end", nullptr};
  FILE* f = tofile(L, 1)->f;
  int op = luaL_findstring(luaL_optstring(L, 2, "cur"), modenames);
  long offset = luaL_optlong(L, 3, 0);
  luaL_argcheck(L, op != -1, 2, "invalid mode");
  if (std::fseek(f, offset, mode[op])) return pushresult(L, false, nullptr);
  lua_pushnumber(L, (lua_Number)std::ftell(f));
  return 1;
}

// Returns nil for values that are not file handles, "closed file" once f is cleared, and "file"
// otherwise.
int io_type(lua_State* L) {
  luaL_checkany(L, 1);
  LFile* p = static_cast<LFile*>(luaL_checkudata(L, 1, FILEHANDLE));
  if (!p)
    lua_pushnil(L);
  else if (!p->f)
    lua_pushliteral(L, "closed file");
  else
    lua_pushliteral(L, "file");
  return 1;
}

const luaL_reg iolib[] = {{"input", io_input}, {"output", io_output}, {"lines", io_lines},
                          {"close", io_close}, {"flush", io_flush},   {"open", io_open},
                          {"read", io_read},   {"type", io_type},     {"write", io_write},
                          {nullptr, nullptr}};

const luaL_reg flib[] = {{"flush", f_flush}, {"read", f_read},   {"lines", f_lines},
                         {"seek", f_seek},   {"write", f_write}, {"close", f_close},
                         {"__gc", io_gc},    {"__tostring", io_tostring}, {nullptr, nullptr}};

// os

int os_execute(lua_State* L) {
  // With no command, system(NULL) only reports whether a command processor is available.
  lua_pushnumber(L, std::system(luaL_optstring(L, 1, nullptr)));
  return 1;
}

int os_remove(lua_State* L) {
  const char* filename = luaL_checkstring(L, 1);
  return pushresult(L, std::remove(filename) == 0, filename);
}

int os_rename(lua_State* L) {
  const char* fromname = luaL_checkstring(L, 1);
  const char* toname = luaL_checkstring(L, 2);
  return pushresult(L, std::rename(fromname, toname) == 0, fromname);
}

int os_getenv(lua_State* L) {
  lua_pushstring(L, std::getenv(luaL_checkstring(L, 1)));
  return 1;
}

int os_clock(lua_State* L) {
  lua_pushnumber(L, ((lua_Number)std::clock()) / (lua_Number)CLOCKS_PER_SEC);
  return 1;
}

void setfield(lua_State* L, const char* key, int value) {
  lua_pushstring(L, key);
  lua_pushnumber(L, value);
  lua_rawset(L, -3);
}

void setboolfield(lua_State* L, const char* key, int value) {
  lua_pushstring(L, key);
  lua_pushboolean(L, value);
  lua_rawset(L, -3);
}

// Reads a numeric field of the table on top. A default of -2 marks the field as required, and
// raises an error when it is absent.
int getfield(lua_State* L, const char* key, int d) {
  lua_pushstring(L, key);
  lua_gettable(L, -2);
  int res;
  if (lua_isnumber(L, -1)) {
    res = (int)lua_tonumber(L, -1);
  } else {
    if (d == -2) return luaL_error(L, "field `%s' missing in date table", key);
    res = d;
  }
  lua_pop(L, 1);
  return res;
}

int os_date(lua_State* L) {
  const char* s = luaL_optstring(L, 1, "%c");
  std::time_t t = (std::time_t)luaL_optnumber(L, 2, (lua_Number)std::time(nullptr));
  struct std::tm stm;
  struct std::tm* r;
  // A leading "!" selects UTC instead of local time. "*t" returns a table with month, year,
  // weekday and day of year shifted to 1-based calendar values; any other format goes through
  // strftime into a 256-byte buffer.
  if (*s == '!') {
    r = std::gmtime(&t);
    s++;
  } else {
    r = std::localtime(&t);
  }
  if (r == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  stm = *r;
  if (std::strcmp(s, "*t") == 0) {
    lua_newtable(L);
    setfield(L, "sec", stm.tm_sec);
    setfield(L, "min", stm.tm_min);
    setfield(L, "hour", stm.tm_hour);
    setfield(L, "day", stm.tm_mday);
    setfield(L, "month", stm.tm_mon + 1);
    setfield(L, "year", stm.tm_year + 1900);
    setfield(L, "wday", stm.tm_wday + 1);
    setfield(L, "yday", stm.tm_yday + 1);
    setboolfield(L, "isdst", stm.tm_isdst);
  } else {
    char b[256];
    if (std::strftime(b, sizeof b, s, &stm))
      lua_pushstring(L, b);
    else
      return luaL_error(L, "`date' format too long");
  }
  return 1;
}

// Without a table, returns the current time. Missing sec and min default to 0 and hour to 12; day,
// month and year are required. An isdst of nil becomes -1, so mktime decides daylight saving
// itself. An unrepresentable date gives nil.
int os_time(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    lua_pushnumber(L, (lua_Number)std::time(nullptr));
    return 1;
  }
  struct std::tm ts;
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 1);
  ts.tm_sec = getfield(L, "sec", 0);
  ts.tm_min = getfield(L, "min", 0);
  ts.tm_hour = getfield(L, "hour", 12);
  ts.tm_mday = getfield(L, "day", -2);
  ts.tm_mon = getfield(L, "month", -2) - 1;
  ts.tm_year = getfield(L, "year", -2) - 1900;
  lua_pushliteral(L, "isdst");
  lua_gettable(L, -2);
  ts.tm_isdst = lua_isnil(L, -1) ? -1 : lua_toboolean(L, -1);
  lua_pop(L, 1);
  std::time_t t = std::mktime(&ts);
  if (t == (std::time_t)(-1))
    lua_pushnil(L);
  else
    lua_pushnumber(L, (lua_Number)t);
  return 1;
}

int os_difftime(lua_State* L) {
  lua_pushnumber(L, std::difftime((std::time_t)luaL_checknumber(L, 1), (std::time_t)luaL_optnumber(L, 2, 0)));
  return 1;
}

int os_exit(lua_State* L) {
  // stdout is flushed first, because exit is called directly from inside the interpreter.
  std::fflush(stdout);
  std::exit(luaL_optint(L, 1, EXIT_SUCCESS));
}

const luaL_reg syslib[] = {{"clock", os_clock},   {"date", os_date},     {"difftime", os_difftime},
                           {"execute", os_execute}, {"exit", os_exit},   {"getenv", os_getenv},
                           {"remove", os_remove}, {"rename", os_rename}, {"time", os_time},
                           {nullptr, nullptr}};

// Expects the io table at the top. It stores a non-closable handle for f under name, and, when
// regkey is given, also as that registry default.
void registerstd(lua_State* L, const char* name, FILE* f, const char* regkey) {
  lua_pushstring(L, name);
  newfile(L, f, false);
  if (regkey) {
    lua_pushstring(L, regkey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_rawset(L, -3);
}

}  // namespace

int luaopen_io(lua_State* L) {
  luaL_openlib(L, LUA_OSLIBNAME, syslib, 0);
  lua_pop(L, 1);
  // The handle metatable is its own __index, so methods such as f:read resolve through it. flib
  // stores the methods, __gc and __tostring into it.
  luaL_newmetatable(L, FILEHANDLE);
  lua_pushliteral(L, "__index");
  lua_pushvalue(L, -2);
  lua_rawset(L, -3);
  luaL_openlib(L, nullptr, flib, 0);
  lua_pop(L, 1);
  // The io table stays on the stack; registerstd adds the standard handles to it, and it is the
  // returned value.
  luaL_openlib(L, LUA_IOLIBNAME, iolib, 0);
  registerstd(L, "stdin", stdin, "_IO_input");
  registerstd(L, "stdout", stdout, "_IO_output");
  registerstd(L, "stderr", stderr, nullptr);
  return 1;
}
