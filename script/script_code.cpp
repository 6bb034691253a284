/*
 * Compiles script files into the interpreter's precompiled form and caches the result as assets
 * keyed by file name. GetScriptCode checks the asset cache first. Otherwise it loads the file in a
 * scratch state whose file loader reads through the virtual file system, dumps the compiled
 * function into a byte string and registers it. The search-path overload resolves a bare name to a
 * file before that. LoadChunk and RunChunk feed such bytes back into a state from memory, and
 * RegisterScriptCodeLoader lets asset maps fill the cache under the same key.
 */
#include "script/script_code.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "app/log.h"
#include "res/asset_loader.h"
#include "res/asset_manager.h"
#include "res/file.h"
#include "res/file_data.h"
#include "res/file_system.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lua_handles.h"

namespace {

// Read and replaced through ScriptPath and SetScriptPath; it has the same ";"-separated "?"
// pattern form that FindOnScriptPath takes.
std::string gScriptPath = "assets/?;?;../?;../../?";
// Raised only when LoadFileThroughVfs takes the source branch; precompiled files and cache hits
// leave it unchanged.
int gCompileCount = 0;

// The buffer must stay valid after ReadBlock returns, because lua_load reads it then, so it lives
// in the struct rather than on the callback's stack.
struct FileReader {
  TFile file;
  char buffer[512];
};

// Hands lua_load up to 512 bytes per call; a read of zero returns null, which ends the chunk.
const char* ReadBlock(lua_State*, void* data, size_t* size) {
  auto* reader = static_cast<FileReader*>(data);
  *size = reader->file.Read(reader->buffer, sizeof reader->buffer);
  return *size ? reader->buffer : nullptr;
}

int LoadFileThroughVfs(lua_State* L, const char* filename, void*) {
  std::string chunkName = std::string("@") + filename;
  FileReader reader;
  if (!reader.file.Open(filename, kFileReadText)) {
    // Any failure to open is reported with the ENOENT text, whatever the actual cause.
    lua_pushfstring(L, "cannot read %s: %s", filename, strerror(ENOENT));
    return LUA_ERRFILE;
  }
  // A first byte that is neither white space nor printable marks a
  // precompiled chunk: read it again untranslated.
  int first = reader.file.Getc();
  // An empty file gives -1 here and takes the source branch, so lua_load gets zero bytes.
  if (first != -1 && !isspace(first) && !isprint(first)) {
    reader.file.Close();
    if (!reader.file.Open(filename, kFileReadRaw)) {
      lua_pushfstring(L, "cannot read %s: %s", filename, strerror(EIO));
      return LUA_ERRFILE;
    }
  } else {
    // Rewinds so lua_load also sees the byte Getc consumed.
    reader.file.Seek(0, kSeekStart);
    ++gCompileCount;
  }
  return lua_load(L, ReadBlock, &reader, chunkName.c_str());
}

struct MemoryReader {
  const std::string* bytes;
  bool done = false;
};

// The whole string goes out as one block; `done` makes the second call end the chunk.
const char* ReadMemory(lua_State*, void* data, size_t* size) {
  auto* reader = static_cast<MemoryReader*>(data);
  if (reader->done) {
    *size = 0;
    return nullptr;
  }
  reader->done = true;
  *size = reader->bytes->size();
  return reader->bytes->data();
}

// Writer for lua_dump: returning 0 reports success, so dumping continues with the next block.
int AppendBlock(lua_State*, const void* p, size_t size, void* data) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(p), size);
  return 0;
}

}  // namespace

// The address of a function-local static is distinct for each class, so it serves as the type tag
// that IsKindOf compares.
TAssetClassId TScriptCode::ClassId() {
  static const char id = 0;
  return &id;
}

int ScriptCompileCount() { return gCompileCount; }

const std::string& ScriptPath() { return gScriptPath; }
void SetScriptPath(const std::string& path) { gScriptPath = path; }

void InstallFileLoader(lua_State* L) { luaL_setfileloader(L, LoadFileThroughVfs, nullptr); }

int LoadChunk(lua_State* L, const std::string& bytes, const std::string& chunkName) {
  MemoryReader reader{&bytes};
  return lua_load(L, ReadMemory, &reader, chunkName.c_str());
}

bool RunChunk(lua_State* L, const std::string& bytes, const std::string& chunkName) {
  int top = lua_gettop(L);
  int status = LoadChunk(L, bytes, chunkName);
  if (status != 0) {
    const char* msg = lua_tostring(L, -1);
    Log("Lua error: %s", msg ? msg : "(error object is not a string)");
  } else {
    status = CallWithAlert(L, 0, 0);
  }
  // Restores the saved top, so the error message or any results are dropped in both paths.
  lua_settop(L, top);
  return status == 0;
}

std::shared_ptr<TScriptCode> GetScriptCode(const std::string& name, std::string* error) {
  if (name.empty()) return nullptr;
  TAssetManager* cache = GetAssetManager();
  if (cache) {
    if (auto code = AssetCast<TScriptCode>(cache->Find(name))) return code;
  }
  // Compiling in a throwaway state leaves the caller's states untouched; only the dumped bytes
  // outlive lua_close. On failure nothing is registered, so a later call tries again.
  lua_State* scratch = lua_open();
  InstallFileLoader(scratch);
  std::shared_ptr<TScriptCode> code;
  if (luaL_loadfile(scratch, name.c_str()) != 0) {
    if (error) {
      const char* msg = lua_tostring(scratch, -1);
      *error = msg ? msg : "unknown error";
    }
  } else {
    std::string bytes;
    lua_dump(scratch, AppendBlock, &bytes);
    code = std::make_shared<TScriptCode>(std::move(bytes));
    if (cache) cache->Register(name, code);
  }
  lua_close(scratch);
  return code;
}

std::string FindOnScriptPath(const std::string& name, const std::string& searchPath) {
  size_t start = 0;
  // Using <= lets the last segment be visited. For name "a" and path "x/?;?", it tries "x/a", then
  // "a". After the last segment, start becomes size+1 and the loop ends. Empty segments such as
  // ";;" are skipped.
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(';', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string pattern = searchPath.substr(start, end - start);
    if (!pattern.empty()) {
      std::string candidate;
      for (char c : pattern) {
        if (c == '?') candidate += name;
        else candidate += c;
      }
      if (Exists(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

std::shared_ptr<TScriptCode> GetScriptCode(const std::string& name, const std::string& searchPath,
                                           std::string* error) {
  if (name.empty()) return nullptr;
  // A name that exists as given is cached under that name, not under a search-path result.
  if (Exists(name)) return GetScriptCode(name, error);
  std::string found = FindOnScriptPath(name, searchPath);
  if (found.empty()) {
    if (error) *error = "cannot find " + name;
    return nullptr;
  }
  return GetScriptCode(found, error);
}

void RegisterScriptCodeLoader() {
  TAssetLoader loader;
  loader.classId = TScriptCode::ClassId();
  loader.cacheKey = [](const std::string& file, const std::string&) { return file; };
  loader.load = [](const std::string& fileWithQuery) -> std::shared_ptr<TAsset> {
    // The text after "?" is dropped, so "f.lua?x" compiles "f.lua"; a failed load is logged and
    // yields null.
    std::string file = fileWithQuery.substr(0, fileWithQuery.find('?'));
    std::string error;
    auto code = GetScriptCode(file, &error);
    if (!code) Log("Lua error: %s", error.c_str());
    return code;
  };
  RegisterAssetLoader("lua", loader);
}
