#pragma once
// Compiled script chunks, cached by file name, and the file loader that reads
// scripts through the virtual file system.
#include <memory>
#include <string>

#include "res/asset.h"

struct lua_State;

// One compiled chunk in the interpreter's precompiled form.
class TScriptCode : public TAsset {
 public:
  explicit TScriptCode(std::string bytes) : bytes_(std::move(bytes)) {}
  static TAssetClassId ClassId();
  const char* GetClassName() const override { return "TScriptCode"; }
  bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }

  const std::string& Bytes() const { return bytes_; }
  size_t Length() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

// The chunk for a script file: from the asset cache while any holder keeps
// it, else compiled once (in a scratch state), dumped and cached. Null for an
// empty name or a file that does not load; `error` then gets the
// interpreter's message.
std::shared_ptr<TScriptCode> GetScriptCode(const std::string& name, std::string* error = nullptr);

// The first file found through `searchPath` ("?" patterns separated by ";",
// "?" standing for `name`); empty when none exists.
std::string FindOnScriptPath(const std::string& name, const std::string& searchPath);
// GetScriptCode for `name` as given or, when that is not a file, for the
// first file found through `searchPath`.
std::shared_ptr<TScriptCode> GetScriptCode(const std::string& name, const std::string& searchPath,
                                           std::string* error);
// Lets asset maps preload ".lua" files: the chunk is compiled once and kept
// under the key GetScriptCode uses (the file name), so scripts that run the
// file later find it compiled.
void RegisterScriptCodeLoader();

// Makes luaL_loadfile (and with it dofile, loadfile and require) in `L` read
// files by virtual name: text mode, or raw for a precompiled chunk; the chunk
// name is "@" + the file name; a missing file gives "cannot read %s: %s".
void InstallFileLoader(lua_State* L);

// Loads a chunk held in memory (source or precompiled) under `chunkName`.
int LoadChunk(lua_State* L, const std::string& bytes, const std::string& chunkName);
// Loads and runs such a chunk, leaving the stack as it was: a chunk that
// does not compile logs "Lua error: %s", one that fails while running is
// reported through "_ALERT". True when it ran to its end.
bool RunChunk(lua_State* L, const std::string& bytes, const std::string& chunkName);

// How many times a file was compiled from source in this run (tests and
// diagnostics).
int ScriptCompileCount();

// The process-wide search path that scripts see as "LUA_PATH".
const std::string& ScriptPath();
void SetScriptPath(const std::string& path);
