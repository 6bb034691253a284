/*
 * Runs Lua particle effects. Each effect script calls registered C functions to allocate
 * per-particle float members, compile value tables into postfix operation streams, and move those
 * streams into an init or an anim program. BuildProgram maps each stream onto float rows: members
 * in rows 0…stride−1, temporaries above. CreateParticles fills new records with the init program.
 * Update calls the script's update function and then runs the anim program over blocks of kLanes
 * particles, releasing the ones that die. The registry names the current system, so each entry
 * into Lua calls MakeCurrent first. One random generator lives while any system does. With
 * "lpsonescript", all systems share one Lua state and each renames its Update.
 */
#include "gfx/particles/lua_particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "app/log.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/settings.h"
#include "gfx/particles/particle_renderer.h"
#include "gfx/texture.h"
#include "res/file_system.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"
#include "script/lua_handles.h"
#include "script/script.h"
#include "script/script_code.h"

// The precompiled effect library, generated at build time.
extern const unsigned char kParticlesChunk[];
extern const size_t kParticlesChunkSize;

namespace {

// Registry keys (their addresses): the system the effect functions act on,
// and the metatable of member handles.
const char kCurrentSystemKey = 0;
// Only the addresses of these two keys are used; their values are never read.
const char kMemberMetatableKey = 0;

// The shared random generator and how many systems use it.
TRandom* gRandom = nullptr;
// The first system constructed creates gRandom, and the last one destroyed deletes it.
int gSystemCount = 0;
bool gFixedSeed = false;

// The state shared by every system while "lpsonescript" is on.
struct SharedState {
  std::shared_ptr<TScript> script;
  // When the last sharing system ends, the shared script is released.
  int users = 0;
  // Numbers are never reused, so the "Update<n>" names stay distinct even after systems end.
  int nextNumber = 0;
} gShared;

// A fixed key is used when asked for, or during a platform replay, so the particle draws repeat
// exactly. Otherwise the key comes from std::random_device.
void SeedRandom(TRandom& random) {
  uint32_t key[4] = {0x4C4B4658u, 0x50415254u, 1u, 2u};
  bool fixed = gFixedSeed;
  if (TPlatform* p = TPlatform::Get(); p && p->Data() && p->Data()->replay) fixed = true;
  if (!fixed) {
    // 128 fresh random bits, as a new GUID would give.
    std::random_device device;
    for (uint32_t& word : key) word = device();
  }
  random.SeedByArray(key, 4);
}

// Returns null when no system is set in the registry, because lua_touserdata gives NULL for nil.
TLuaParticleSystem* CurrentSystem(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kCurrentSystemKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* system = static_cast<TLuaParticleSystem*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return system;
}

void PushMemberMetatable(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kMemberMetatableKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// A member handle: base (signed 16-bit, low half) and size (high half) in
// one full userdata with the metatable ParticleMemberMT.
void PushMemberHandle(lua_State* L, int base, int size) {
  // Negative bases name parameters, and others name record offsets. Base −3 with size 2 packs to
  // 0x0002FFFD.
  auto* packed = static_cast<int32_t*>(lua_newuserdata(L, sizeof(int32_t)));
  *packed = int32_t(uint32_t(size) << 16 | uint16_t(int16_t(base)));
  PushMemberMetatable(L);
  lua_setmetatable(L, -2);
}

// The parts of the member handle at `index`; false for anything else.
bool MemberParts(lua_State* L, int index, int& base, int& size) {
  // lua_getmetatable pushes nothing when there is no metatable, so the early return leaves the
  // stack unchanged.
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
  PushMemberMetatable(L);
  // The metatable is compared with the registry copy, so a table a script put in the global does
  // not pass.
  bool isMember = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  if (!isMember) return false;
  int32_t packed;
  std::memcpy(&packed, lua_touserdata(L, index), sizeof packed);
  // The cast to int16_t restores the sign: 0xFFFD becomes −3.
  base = int16_t(uint16_t(uint32_t(packed) & 0xFFFF));
  size = int(uint32_t(packed) >> 16);
  return true;
}

// Missing or non-numeric arguments count as 0.
double NumberArg(lua_State* L, int index) { return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0; }

// ---- the effect functions ----

int LuaRandomRange(lua_State* L) {
  // Returns an integer in [a, b]. u lies in [0, 1), so floor(u·(b−a+1)) lies in 0…b−a. For
  // example, a = 1, b = 6 and u = 0.5 give 1 + 3 = 4.
  double a = NumberArg(L, 1), b = NumberArg(L, 2);
  TRandom& r = TLuaParticleSystem::Random();
  // 53-bit resolution from two draws.
  uint32_t hi = r.Next() >> 5, lo = r.Next() >> 6;
  double u = (hi * 67108864.0 + lo) * (1.0 / 9007199254740992.0);
  lua_pushnumber(L, a + std::floor(u * (b - a + 1)));
  return 1;
}

int LuaRandomFloat(lua_State* L) {
  // Next()/2^32 lies in [0, 1).
  lua_pushnumber(L, TLuaParticleSystem::Random().Next() * (1.0 / 4294967296.0));
  return 1;
}

int LuaSetRendererOption(lua_State* L) {
  TLuaParticleSystem* s = CurrentSystem(L);
  if (!s || !s->Renderer() || !lua_isstring(L, 1)) return 0;
  float values[4];
  int count = 0;
  // All four registered names land here. The value count comes from the arguments actually passed
  // (at most four), not from the name.
  for (int i = 2; i <= lua_gettop(L) && count < 4; ++i) values[count++] = float(NumberArg(L, i));
  s->Renderer()->SetOption(lua_tostring(L, 1), values, count);
  return 0;
}

int LuaSetNumParticles(lua_State* L) {
  // A refused count is only logged, and the pool keeps its previous size.
  if (TLuaParticleSystem* s = CurrentSystem(L)) s->SetNumParticles(NumberArg(L, 1));
  return 0;
}

int LuaSetTexture(lua_State* L) {
  TLuaParticleSystem* s = CurrentSystem(L);
  if (s && lua_isstring(L, 1)) s->SetTexture(lua_tostring(L, 1));
  return 0;
}

int LuaCreateParticles(lua_State* L) {
  if (TLuaParticleSystem* s = CurrentSystem(L)) s->CreateParticles(NumberArg(L, 1));
  return 0;
}

int LuaAllocate(lua_State* L) {
  TLuaParticleSystem* s = CurrentSystem(L);
  if (!s) return 0;
  double n = luaL_checknumber(L, 1);
  // Only whole sizes 1–4 pass. NaN fails the first comparison.
  if (!(n >= 1 && n <= 4) || n != std::floor(n)) return luaL_error(L, "Allocate: a member has 1 to 4 floats, not %f", n);
  int base = s->Allocate(L, int(n));
  if (base < 0) return luaL_error(L, "Allocate: a particle holds at most %d floats", TLuaParticleSystem::kMaxStride);
  PushMemberHandle(L, base, int(n));
  return 1;
}

int LuaCompileParam(lua_State* L) {
  TLuaParticleSystem* s = CurrentSystem(L);
  if (!s) return 0;
  // Extra arguments are dropped so that nothing sits above the value being compiled.
  lua_settop(L, 1);
  // Compiled operations go to the pending list, where AccumulateInitStream or AccumulateAnimStream
  // picks them up. On failure the script gets no result.
  int size = s->CompileValue(L, 1, 0);
  if (size < 0) return 0;
  lua_pushnumber(L, size);
  return 1;
}

int LuaGetParticleMemberParts(lua_State* L) {
  int base = 0, size = 0;
  if (!MemberParts(L, 1, base, size)) return luaL_error(L, "GetParticleMemberParts: not a particle member");
  lua_pushnumber(L, base);
  lua_pushnumber(L, size);
  return 2;
}

int LuaGetParticleCount(lua_State* L) {
  TLuaParticleSystem* s = CurrentSystem(L);
  lua_pushnumber(L, s ? s->ParticleCount() : 0);
  return 1;
}

int LuaAccumulateInitStream(lua_State* L) {
  if (TLuaParticleSystem* s = CurrentSystem(L)) s->AccumulateStream(true);
  return 0;
}

int LuaAccumulateAnimStream(lua_State* L) {
  if (TLuaParticleSystem* s = CurrentSystem(L)) s->AccumulateStream(false);
  return 0;
}

int LuaDone(lua_State* L) {
  if (TLuaParticleSystem* s = CurrentSystem(L)) s->SetDone();
  return 0;
}

int LuaCreateFx(lua_State* L) {
  TLuaParticleSystem* s = CurrentSystem(L);
  // Without a table at argument 1 the call is ignored.
  if (!s || !lua_istable(L, 1)) return 0;
  if (!s->Host()) {
    Log("CreateFx: the effect has no sprite to add to");
    return 0;
  }
  s->Host()->CreateFx(L, 1);
  return 0;
}

// Sends the text to the script's _ALERT function when there is one, and to the log otherwise or
// when that function fails. The stack top is restored either way.
void Alert(lua_State* L, const std::string& text) {
  int top = lua_gettop(L);
  lua_getglobal(L, "_ALERT");
  if (lua_isfunction(L, -1)) {
    lua_pushlstring(L, text.data(), text.size());
    if (lua_pcall(L, 1, 0, 0) != 0) Log("%s", text.c_str());
  } else {
    Log("%s", text.c_str());
  }
  lua_settop(L, top);
}

}  // namespace

void TLuaParticleSystem::UseFixedSeed(bool fixed) {
  gFixedSeed = fixed;
  // An existing generator is reseeded at once, so draws after the call restart from the new key.
  if (gRandom) SeedRandom(*gRandom);
}

TRandom& TLuaParticleSystem::Random() {
  if (!gRandom) {
    // Only reached without a live system (a tool calling in directly).
    static TRandom fallback;
    return fallback;
  }
  return *gRandom;
}

TLuaParticleSystem::TLuaParticleSystem(TParticleRenderer* renderer)
    : renderer_(renderer), stack_(std::make_unique<TParticleStack>()) {
  // Without a renderer given, the system owns a 2D renderer.
  if (!renderer_) {
    ownedRenderer_ = std::make_unique<T2dParticleRenderer>();
    renderer_ = ownedRenderer_.get();
  }
  if (gSystemCount++ == 0) {
    gRandom = new TRandom();
    SeedRandom(*gRandom);
  }
  // The setting is read once, and the system stays in the mode it started in.
  sharedState_ = GetSettingFlag("lpsonescript");
  if (sharedState_) {
    systemNumber_ = gShared.nextNumber++;
    ++gShared.users;
    char name[32];
    // For example, "Update3". Load copies the script's Update into this name, so a later load in
    // the shared state does not overwrite it.
    std::snprintf(name, sizeof name, "Update%d", systemNumber_);
    updateFunction_ = name;
  } else {
    updateFunction_ = "Update";
  }
  stack_->random = gRandom;
  stack_->parameters = &parameters_;
  // Reset creates or attaches the script, so every constructed system has a Lua state.
  Reset();
}

TLuaParticleSystem::~TLuaParticleSystem() {
  // Program steps hold raw pointers to the functions that the streams own, so both are cleared
  // together before the script goes.
  current_.clear();
  initStream_.clear();
  animStream_.clear();
  initProgram_ = Program();
  animProgram_ = Program();
  if (sharedState_) {
    lua_State* L = GetState();
    // The state may keep running other systems: this one must not be found
    // there any more.
    if (L && CurrentSystem(L) == this) {
      lua_pushlightuserdata(L, const_cast<char*>(&kCurrentSystemKey));
      lua_pushnil(L);
      lua_rawset(L, LUA_REGISTRYINDEX);
    }
    if (--gShared.users == 0) {
      gShared.script.reset();
    } else if (script_) {
      // Removes this system's update function from the shared state. Setting the threshold to 0
      // forces a collection, then it is set back to 20.
      std::string text = updateFunction_ + "=nil";
      script_->DoString(text.c_str());
      lua_setgcthreshold(L, 0);
      lua_setgcthreshold(L, 20);
    }
  } else if (script_) {
    lua_State* L = script_->GetState();
    lua_pushlightuserdata(L, const_cast<char*>(&kCurrentSystemKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  script_.reset();
  if (--gSystemCount == 0) {
    delete gRandom;
    gRandom = nullptr;
  }
}

lua_State* TLuaParticleSystem::GetState() const { return script_ ? script_->GetState() : nullptr; }

// Stores this system in the registry, so the C functions the script calls act on it. It must come
// before each call into a state that other systems may share.
void TLuaParticleSystem::MakeCurrent() const {
  lua_State* L = GetState();
  if (!L) return;
  lua_pushlightuserdata(L, const_cast<char*>(&kCurrentSystemKey));
  lua_pushlightuserdata(L, const_cast<TLuaParticleSystem*>(this));
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Clears every member, stream and program, setting the stride back to 0 and emptying the pool. The
// function registration and the renderer's init text run again on every reset. The math library
// and the effect library run only in a newly created state.
void TLuaParticleSystem::Reset() {
  current_.clear();
  initStream_.clear();
  animStream_.clear();
  initProgram_ = Program();
  animProgram_ = Program();
  argPool_.clear();
  parameters_.clear();
  layout_.clear();
  stride_ = 0;
  pool_.Clear();
  spawnAccumulator_ = 0;
  done_ = false;
  folder_.clear();

  bool fresh = false;
  if (sharedState_) {
    if (!gShared.script) {
      gShared.script = std::make_shared<TScript>();
      fresh = true;
    }
    script_ = gShared.script;
  } else {
    script_ = std::make_shared<TScript>();
    fresh = true;
  }
  MakeCurrent();
  Register();
  if (fresh) {
    lua_State* L = GetState();
    int top = lua_gettop(L);
    luaopen_math(L);
    // Discards what luaopen_math left on the stack.
    lua_settop(L, top);
    RunLibrary();
  }
  RunChunk(GetState(), renderer_->GetInitText(), "TLuaParticleSystem ParticleRenderer init string");
}

void TLuaParticleSystem::Register() {
  lua_State* L = GetState();
  static const struct {
    const char* name;
    lua_CFunction fn;
  } kFunctions[] = {
      {"RandomRange", LuaRandomRange},
      {"RandomFloat", LuaRandomFloat},
      {"SetRendererOption1", LuaSetRendererOption},
      {"SetRendererOption2", LuaSetRendererOption},
      {"SetRendererOption3", LuaSetRendererOption},
      {"SetRendererOption4", LuaSetRendererOption},
      {"SetNumParticles", LuaSetNumParticles},
      {"_SetTexture", LuaSetTexture},
      {"CreateParticles", LuaCreateParticles},
      {"Allocate", LuaAllocate},
      {"CompileParam", LuaCompileParam},
      {"GetParticleMemberParts", LuaGetParticleMemberParts},
      {"GetParticleCount", LuaGetParticleCount},
      {"AccumulateInitStream", LuaAccumulateInitStream},
      {"AccumulateAnimStream", LuaAccumulateAnimStream},
      {"Done", LuaDone},
      {"CreateFx", LuaCreateFx},
  };
  // lua_register sets globals, so registering again in a shared state only replaces them.
  for (const auto& f : kFunctions) lua_register(L, f.name, f.fn);

  // The member metatable: made once per state, kept in the registry so
  // that a script replacing the global cannot forge member handles.
  PushMemberMetatable(L);
  bool exists = lua_istable(L, -1);
  lua_pop(L, 1);
  if (!exists) {
    lua_pushlightuserdata(L, const_cast<char*>(&kMemberMetatableKey));
    lua_newtable(L);
    // The copy lets one reference go to the global and the other to the registry.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "ParticleMemberMT");
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
}

void TLuaParticleSystem::RunLibrary() {
  lua_State* L = GetState();
  // The library bytes are copied into a string, the type RunChunk takes.
  std::string bytes(reinterpret_cast<const char*>(kParticlesChunk), kParticlesChunkSize);
  RunChunk(L, bytes, "particles.lua");
  // The operation globals build value tables for the compiler.
  const auto& names = ParticleOperationNames();
  std::string text;
  // For each name N, this defines a global N(...) that passes N and its arguments (the vararg
  // table `arg`) to CreateValue.
  for (int i = 0; i < kParticleGlobalOperationCount; ++i)
    text += "function " + names[size_t(i)] + "(...) return CreateValue('" + names[size_t(i)] + "',arg); end\n";
  script_->DoString(text.c_str());
}

void TLuaParticleSystem::AddParameter(const std::string& name, std::shared_ptr<TParticleFunction> function) {
  // A null function is ignored.
  if (!function) return;
  function->SetName(name);
  // The parameter's size comes from calling it with no arguments. A negative answer becomes 0 in
  // the handle.
  int size = function->ResultSize(0, nullptr);
  parameters_.push_back(std::move(function));
  lua_State* L = GetState();
  // Parameters are numbered from −1: the first parameter gets −1 and the second −2.
  PushMemberHandle(L, -int(parameters_.size()), size < 0 ? 0 : size);
  lua_setglobal(L, name.c_str());
}

bool TLuaParticleSystem::Load(const std::string& fileOrText) {
  MakeCurrent();
  // A string without ".lua" is run as script text, and the file lookup below is skipped.
  if (fileOrText.find(".lua") == std::string::npos) {
    script_->DoString(fileOrText.c_str(), int(fileOrText.size()));
  } else {
    std::string file = fileOrText;
    std::replace(file.begin(), file.end(), '\\', '/');
    size_t slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    // Search order: the file's own folder, then assets, then assets/fx. For "fx\\smoke.lua" the
    // path is "fx/?;assets/?;assets/fx/?".
    std::string path = folder + "?;assets/?;assets/fx/?";
    std::string found = Exists(file) ? file : FindOnScriptPath(file, path);
    if (found.empty()) {
      Log("TLuaParticleSystem::Load: cannot find the effect %s", fileOrText.c_str());
      return false;
    }
    slash = found.rfind('/');
    // SetTexture and CreateFx resolve names against this folder.
    folder_ = slash == std::string::npos ? std::string() : found.substr(0, slash + 1);
    std::string error;
    std::shared_ptr<TScriptCode> code = GetScriptCode(found, path, &error);
    if (!code) {
      Log("TLuaParticleSystem::Load: %s does not compile: %s", found.c_str(), error.c_str());
      return false;
    }
    // Scripts that load others find them beside the effect first.
    std::string searchPath = folder_ + "?;assets/?;assets/fx/?";
    lua_State* L = GetState();
    lua_pushstring(L, searchPath.c_str());
    lua_setglobal(L, "LUA_PATH");
    // The "@" prefix makes Lua report errors with the file name.
    RunChunk(L, code->Bytes(), "@" + found);
  }
  if (sharedState_) {
    // Copies the freshly loaded Update into this system's own global.
    std::string text = updateFunction_ + "=Update";
    script_->DoString(text.c_str());
  }
  // A reload clears Done, so the effect is no longer treated as finished.
  done_ = false;
  return true;
}

void TLuaParticleSystem::Update(float milliseconds) {
  lua_State* L = GetState();
  if (L) {
    MakeCurrent();
    int top = lua_gettop(L);
    lua_pushstring(L, updateFunction_.c_str());
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1)) {
      // The script receives seconds; the native programs receive milliseconds through the stack.
      lua_pushnumber(L, milliseconds / 1000.0);
      CallWithAlert(L, 1, 0);
    }
    lua_settop(L, top);
  }
  // Nothing runs without anim steps or live particles, or when the pool's records are not at the
  // current stride.
  if (animProgram_.steps.empty() || pool_.LiveCount() == 0 || pool_.Stride() != stride_) return;
  TParticleStack& st = *stack_;
  st.elapsedMs = milliseconds;
  st.recordFloats = stride_;
  constexpr int kLanes = TParticleBlock::kLanes;
  uint8_t alive[kLanes];
  uint8_t stopped[kLanes];
  // In-place runs need at least half the records live: with capacity 64, 32 live ones are enough.
  if (animProgram_.orderFree && pool_.LiveCount() * 2 >= pool_.Capacity()) {
    // Nothing in the stream depends on the order particles are run in, and
    // most records are live: run the pool's columns in place, block by
    // block in index order, with the free records' lanes stopped.
    const uint8_t* live = pool_.LiveFlags();
    int capacity = pool_.Capacity();
    for (int start = 0; start < capacity; start += kLanes) {
      int n = std::min(kLanes, capacity - start);
      int liveLanes = 0;
      for (int k = 0; k < n; ++k) {
        stopped[k] = live[start + k] ? 0 : 1;
        liveLanes += live[start + k];
      }
      // Lanes past the pool's end are stopped too.
      for (int k = n; k < kLanes; ++k) stopped[k] = 1;
      if (!liveLanes) continue;
      RunInPlace(animProgram_, start, n, stopped, alive);
      for (int k = 0; k < n; ++k)
        if (live[start + k] && !alive[k]) pool_.Release(start + k);
    }
    return;
  }
  // Blocks of live particles in list order; the expired ones leave the
  // list once their block has run.
  int indices[kLanes];
  int i = pool_.FirstLive();
  while (i != TParticleCollection::kEnd) {
    int n = 0;
    // `i` already points past this block, so releasing the block's records below does not break
    // the walk.
    for (; n < kLanes && i != TParticleCollection::kEnd; i = pool_.Next(i)) indices[n++] = i;
    RunGathered(animProgram_, indices, n, alive);
    for (int k = 0; k < n; ++k)
      if (!alive[k]) pool_.Release(indices[k]);
  }
}

// Runs each step over the whole block. A step reads its arguments from the program's flat offset,
// size and constant arrays, starting at `firstArg`. Every lane starts alive, and steps may clear
// `alive`.
void TLuaParticleSystem::RunSteps(const Program& program, float* const* rows, int lanes, uint8_t* stopped,
                                  uint8_t* alive) {
  for (int k = 0; k < lanes; ++k) alive[k] = 1;
  TParticleBlock block;
  block.rows = rows;
  block.lanes = lanes;
  block.stopped = stopped;
  block.alive = alive;
  block.stack = stack_.get();
  for (const Step& step : program.steps) {
    block.argOffsets = program.argOffsets.data() + step.firstArg;
    block.argSizes = program.argSizes.data() + step.firstArg;
    block.argConstants = program.argConstants.data() + step.firstArg;
    block.argCount = step.argCount;
    block.resultOffset = step.resultOffset;
    block.resultSize = step.resultSize;
    step.function->EvaluateBlock(block);
  }
}

void TLuaParticleSystem::RunGathered(const Program& program, const int* indices, int lanes, uint8_t* alive) {
  uint8_t stopped[TParticleBlock::kLanes] = {};
  if (program.steps.empty()) {
    for (int k = 0; k < lanes; ++k) alive[k] = 1;
    return;
  }
  constexpr int kLanes = TParticleBlock::kLanes;
  float* regs = registers_.data();
  // The records into the register file's member rows, and back afterwards.
  for (int f : program.rowsIn) {
    const float* column = pool_.Column(f);
    float* row = regs + f * kLanes;
    for (int k = 0; k < lanes; ++k) row[k] = column[indices[k]];
  }
  RunSteps(program, registerRows_.data(), lanes, stopped, alive);
  for (int f : program.rowsOut) {
    float* column = pool_.Column(f);
    const float* row = regs + f * kLanes;
    for (int k = 0; k < lanes; ++k) column[indices[k]] = row[k];
  }
}

static_assert(TParticleBlock::kLanes <= TParticleCollection::kTailFloats,
              "a block read from the last record must stay inside the pool");

void TLuaParticleSystem::RunInPlace(const Program& program, int start, int lanes, uint8_t* stopped, uint8_t* alive) {
  if (program.steps.empty()) {
    for (int k = 0; k < lanes; ++k) alive[k] = 1;
    return;
  }
  // The member rows are the pool's columns from `start` on.
  for (int k = 0; k < stride_; ++k) columnRows_[size_t(k)] = pool_.Column(k) + start;
  RunSteps(program, columnRows_.data(), lanes, stopped, alive);
}

void TLuaParticleSystem::CreateParticles(double count) {
  // Nothing spawns without a pool at the current stride.
  if (pool_.Capacity() <= 0 || pool_.Stride() != stride_) return;
  // Non-finite counts are ignored. Fractions carry over, since each spawn subtracts 1 while the
  // sum is above 0. Three calls with 0.4 go 0.4 → spawn → −0.6, then −0.2 → none, then 0.2 → spawn
  // → −0.8. What a full pool cannot take stays for later calls.
  if (std::isfinite(count)) spawnAccumulator_ += count;
  TParticleStack& st = *stack_;
  st.elapsedMs = 0;
  st.recordFloats = stride_;
  const float* defaults = renderer_->GetDefaults();
  // Defaults beyond the stride are ignored.
  int defaultCount = std::min(renderer_->GetDefaultCount(), stride_);
  constexpr int kLanes = TParticleBlock::kLanes;
  int indices[kLanes];
  uint8_t alive[kLanes];
  bool full = false;
  while (spawnAccumulator_ > 0 && !full) {
    // The next free records, in the order spawning takes them.
    int n = 0;
    int index = pool_.FirstFree();
    while (n < kLanes && spawnAccumulator_ > 0) {
      spawnAccumulator_ -= 1;
      if (index == TParticleCollection::kEnd) {
        full = true;
        break;
      }
      indices[n++] = index;
      index = pool_.Next(index);
    }
    if (n == 0) break;
    // Each new record starts as the renderer's defaults, then zeros.
    bool sideBySide = true;
    // Contiguous records such as 5, 6, 7 run in place, while 5, 7 are gathered.
    for (int k = 1; k < n; ++k) sideBySide = sideBySide && indices[k] == indices[0] + k;
    for (int f = 0; f < stride_; ++f) {
      float* column = pool_.Column(f);
      float value = f < defaultCount ? defaults[f] : 0.0f;
      if (sideBySide) std::fill(column + indices[0], column + indices[0] + n, value);
      else
        for (int k = 0; k < n; ++k) column[indices[k]] = value;
    }
    if (sideBySide) {
      uint8_t stopped[kLanes] = {};
      for (int k = n; k < kLanes; ++k) stopped[k] = 1;
      RunInPlace(initProgram_, indices[0], n, stopped, alive);
    } else {
      RunGathered(initProgram_, indices, n, alive);
    }
    // The records become live only after the init program has filled them.
    for (int k = 0; k < n; ++k) pool_.Spawn();
  }
}

void TLuaParticleSystem::Draw(TVec2 origin) {
  if (pool_.LiveCount() == 0) return;
  renderer_->Draw(origin, alpha_, pool_, pool_.Capacity());
}

int TLuaParticleSystem::Allocate(lua_State* L, int size) {
  // Returns the new member's first float. With a stride of 3 and a size of 2, the base is 3 and
  // the stride becomes 5.
  if (stride_ + size > kMaxStride) return -1;
  int base = stride_;
  stride_ += size;
  layout_.push_back(uint8_t(size));
  // The programs' row counts and stack limit depend on the stride and the member layout.
  RebuildPrograms();
  // Records made before this member are too short now: the pool is made
  // again at the new stride.
  // (When the pool is too large at the new stride, it is emptied: the
  // refusal is logged.)
  if (pool_.Capacity() > 0 && !SetNumParticles(pool_.Capacity())) pool_.Clear();
  return base;
}

bool TLuaParticleSystem::SetNumParticles(double count) {
  // NaN fails the first comparison and is refused.
  if (!(count >= 0) || count > double(INT32_MAX)) {
    Log("SetNumParticles: refused a count of %f", count);
    return false;
  }
  // Truncates, so 2.7 gives 2 records.
  int n = int(count);
  // The product is computed in size_t, so a large count cannot overflow the check.
  if (size_t(n) * size_t(stride_) * sizeof(float) > kMaxBlockBytes) {
    Log("SetNumParticles: refused %d particles of %d floats (over 64 MiB)", n, stride_);
    return false;
  }
  pool_.SetCapacity(n, stride_);
  return true;
}

// Resolves the texture name against the effect's folder first and falls back to the plain name.
// Automatic loading is switched off before the texture is fetched. When neither name gives an
// asset, the renderer gets a null texture.
void TLuaParticleSystem::SetTexture(const std::string& file) {
  std::string name = folder_ + file;
  if (folder_.empty() || !assets_.HasAsset(name)) {
    assets_.AddAsset(name, nullptr, true);
    if (!assets_.HasAsset(name)) {
      name = file;
      if (!assets_.HasAsset(name)) assets_.AddAsset(name);
    }
  }
  assets_.SetAutoLoad(false);
  std::shared_ptr<TTexture> texture = assets_.HasAsset(name) ? assets_.GetTexture<TTexture>(name) : nullptr;
  renderer_->SetTexture(std::move(texture));
}

const uint8_t* TLuaParticleSystem::ArgSizes(const TStreamEntry& entry) const {
  // Up to kInlineSizes sizes live in the entry itself; longer lists live in argPool_ at
  // poolOffset.
  if (entry.argCount <= TStreamEntry::kInlineSizes) return entry.inlineSizes;
  return argPool_.data() + entry.poolOffset;
}

void TLuaParticleSystem::Append(std::shared_ptr<TParticleFunction> function, const uint8_t* sizes, int argCount) {
  TStreamEntry e;
  e.function = std::move(function);
  e.argCount = argCount;
  if (argCount <= TStreamEntry::kInlineSizes) {
    for (int i = 0; i < argCount; ++i) e.inlineSizes[i] = sizes[i];
  } else {
    e.poolOffset = uint32_t(argPool_.size());
    argPool_.insert(argPool_.end(), sizes, sizes + argCount);
  }
  current_.push_back(std::move(e));
}

// Undoes everything appended after the marks, so a failed nested value leaves no partial
// operations behind.
void TLuaParticleSystem::TruncateOps(size_t size, size_t poolFill) {
  current_.resize(size);
  argPool_.resize(poolFill);
}

// Appends the value's operations in postfix order, operands before the operation. Returns the
// value's float count (1–4), or −1 when the value cannot be compiled. `depth` bounds recursion,
// including tables that refer to themselves.
int TLuaParticleSystem::CompileValue(lua_State* L, int index, int depth) {
  if (depth > kMaxValueDepth) luaL_error(L, "particle value nested too deeply (or refers to itself)");
  if (!lua_checkstack(L, 8)) luaL_error(L, "particle value nested too deeply");
  // The index is made absolute because the pushes below would shift a relative one.
  if (index < 0) index = lua_gettop(L) + index + 1;
  size_t mark = current_.size(), poolMark = argPool_.size();

  int type = lua_type(L, index);
  if (type == LUA_TNUMBER) {
    Append(std::make_shared<FPush<float>>(float(lua_tonumber(L, index))), nullptr, 0);
    return 1;
  }
  int base = 0, size = 0;
  if (MemberParts(L, index, base, size)) {
    // The size must be 1–4, and a parameter index must name an added parameter.
    if (size < 1 || size > 4) return -1;
    if (base < 0 && size_t(-base) > parameters_.size()) return -1;
    Append(std::make_shared<FGetParticleParam>(base, size), nullptr, 0);
    return size;
  }
  if (type != LUA_TTABLE) return -1;

  // rawget keeps metamethods out of compilation.
  lua_pushstring(L, "cmd");
  lua_rawget(L, index);
  bool hasCmd = !lua_isnil(L, -1);
  std::string cmd = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);

  int list = index;
  if (hasCmd) {
    lua_pushstring(L, "params");
    lua_rawget(L, index);
    // The params value stays on the stack until each exit path pops it.
    list = lua_gettop(L);
  }
  // The entries 1…n of the operand list.
  int count = 0;
  bool allNumbers = true;
  if (lua_istable(L, list)) {
    for (;; ++count) {
      lua_rawgeti(L, list, count + 1);
      bool end = lua_isnil(L, -1);
      if (!end && lua_type(L, -1) != LUA_TNUMBER) allNumbers = false;
      lua_pop(L, 1);
      if (end) break;
      // Lists longer than kMaxEntries are refused.
      if (count >= TParticleStack::kMaxEntries) {
        if (hasCmd) lua_pop(L, 1);
        return -1;
      }
    }
  }

  // A plain list of numbers becomes one vector push: {0.5, 1} gives a 2-float value. Lists of 1 or
  // more than 4 numbers are refused.
  if (!hasCmd && allNumbers) {
    float v[4] = {};
    for (int i = 0; i < count && i < 4; ++i) {
      lua_rawgeti(L, index, i + 1);
      v[i] = float(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
    if (count == 2) Append(std::make_shared<FPush<TVec2>>(TVec2{v[0], v[1]}), nullptr, 0);
    else if (count == 3) Append(std::make_shared<FPush<TVec3>>(TVec3{v[0], v[1], v[2]}), nullptr, 0);
    else if (count == 4) Append(std::make_shared<FPush<TVec4>>(TVec4{v[0], v[1], v[2], v[3]}), nullptr, 0);
    else return -1;
    return count;
  }

  // A table without cmd whose entries are not all numbers is built with "fVec".
  std::shared_ptr<TParticleFunction> op = CreateParticleOperation(hasCmd ? cmd : "fVec");
  if (!op) {
    lua_pop(L, 1);
    Alert(L, "Type not found: " + cmd);
    return -1;
  }
  uint8_t sizes[TParticleStack::kMaxEntries];
  for (int i = 0; i < count; ++i) {
    lua_rawgeti(L, list, i + 1);
    int s = CompileValue(L, -1, depth + 1);
    lua_pop(L, 1);
    // Every operand must be 1–4 floats. Otherwise all operations appended for this value are
    // undone.
    if (s < 1 || s > 4) {
      if (hasCmd) lua_pop(L, 1);
      TruncateOps(mark, poolMark);
      return -1;
    }
    sizes[i] = uint8_t(s);
  }
  if (hasCmd) lua_pop(L, 1);
  // The operation derives its result size from the operand sizes, and a negative size refuses the
  // combination.
  int result = op->ResultSize(count, sizes);
  if (result < 0) {
    TruncateOps(mark, poolMark);
    return -1;
  }
  Append(std::move(op), sizes, count);
  return result;
}

void TLuaParticleSystem::AccumulateStream(bool init) {
  auto& stream = init ? initStream_ : animStream_;
  // Entries move with their argPool_ offsets, and argPool_ is not cleared here, so those offsets
  // stay valid.
  for (auto& e : current_) stream.push_back(std::move(e));
  current_.clear();
  RebuildPrograms();
}

void TLuaParticleSystem::RebuildPrograms() {
  BuildProgram(initStream_, initProgram_);
  BuildProgram(animStream_, animProgram_);
  // Enough rows for both programs and every member, and at least one.
  size_t floats = size_t(std::max({initProgram_.floats, animProgram_.floats, stride_, 1}));
  // The register file only grows. When it grows, it is refilled with zeros.
  if (registers_.size() < floats * TParticleBlock::kLanes) registers_.assign(floats * TParticleBlock::kLanes, 0.0f);
  // Every row in the register file; the column rows get the member rows
  // from the pool block by block.
  registerRows_.resize(floats);
  columnRows_.resize(floats);
  // Both row tables start as the register rows. RunInPlace then swaps the member rows of
  // columnRows_ for pool columns.
  for (size_t k = 0; k < floats; ++k) registerRows_[k] = columnRows_[k] = registers_.data() + k * TParticleBlock::kLanes;
}

namespace {

// Operations that touch no record float.
bool WorksOnValuesOnly(const TParticleFunction& f) {
  static const char* const kNames[] = {"FPush<float>", "FPush<TVec2>", "FPush<TVec3>", "FPush<TVec4>", "FAdd", "FSub",
                                       "FMul", "FDiv", "FUnm", "FLt", "FLe", "FVIndex", "FTimeScale", "FAge",
                                       "FExpire", "FVec", "FRange", "FFade", "FAlpha"};
  for (const char* n : kNames)
    if (f.IsKindOf(n)) return true;
  return false;
}

// Operations whose result for a particle depends only on that particle's
// values and the pass's time: no random draws, counters, log lines or
// parameter functions.
bool IsOrderFree(const TParticleFunction& f) {
  static const char* const kNames[] = {"FPush<float>", "FPush<TVec2>", "FPush<TVec3>", "FPush<TVec4>", "FAdd", "FSub",
                                       "FMul", "FDiv", "FUnm", "FLt", "FLe", "FVIndex", "FTimeScale", "FAge",
                                       "FExpire", "FVec", "FFade", "FAlpha", "FAssign", "FDistance", "F2dRotation"};
  for (const char* n : kNames)
    if (f.IsKindOf(n)) return true;
  // Parameter reads (negative bases) call parameter functions, so they are not order-free.
  if (auto* get = dynamic_cast<const FGetParticleParam*>(&f)) return get->Base() >= 0;
  return false;
}

}  // namespace

// Simulates the operand stack to give each value a float offset. Members keep their own rows, and
// temporaries sit at `stride_` and above. It stops at the first entry whose operands are missing
// or mismatched, or whose stack would overflow, and keeps the steps before it. It also records
// which member rows the steps read and write.
void TLuaParticleSystem::BuildProgram(const std::vector<TStreamEntry>& stream, Program& program) {
  program = Program();
  program.floats = stride_;
  // The stack holds the members below the temporaries.
  size_t limit = size_t(TParticleStack::kMaxEntries) - std::min(layout_.size(), size_t(TParticleStack::kMaxEntries));
  // A member read is the member's own row while nothing in the stream can
  // write a record in the middle of an expression ("newindex").
  bool aliasMembers = true;
  // One FNewIndex anywhere in the stream turns off aliasing of member reads for the whole stream.
  for (const TStreamEntry& e : stream)
    if (e.function->IsKindOf("FNewIndex")) aliasMembers = false;
  // NaN marks values that are not known constants.
  const float kNotConstant = std::nanf("");
  struct Entry {
    int offset, size;
    bool temporary;
    int pushStep;    // the FPush<float> step that made it, or −1
    float constant;  // its value then
  };
  std::vector<Entry> stack;
  std::vector<uint8_t> read(size_t(stride_), 0), written(size_t(stride_), 0);
  bool allRows = false;
  std::vector<uint8_t> dropped;
  auto touch = [&](std::vector<uint8_t>& rows, int base, int n) {
    for (int k = std::max(base, 0); k < base + n && k < stride_; ++k) rows[size_t(k)] = 1;
  };
  for (const TStreamEntry& e : stream) {
    const uint8_t* sizes = ArgSizes(e);
    // Too few operands end the program here.
    if (size_t(e.argCount) > stack.size()) break;
    size_t first = stack.size() - size_t(e.argCount);
    bool fits = true;
    for (int a = 0; a < e.argCount; ++a) fits = fits && stack[first + size_t(a)].size == sizes[a];
    int result = e.function->ResultSize(e.argCount, sizes);
    if (!fits || result < 0 || result > 4) break;
    auto* get = dynamic_cast<const FGetParticleParam*>(e.function.get());
    // An aliased member read emits no step; its stack entry points straight at the member's rows.
    if (aliasMembers && get && get->Base() >= 0 && get->Base() + get->Size() <= stride_) {
      if (stack.size() >= limit) break;
      stack.push_back({get->Base(), get->Size(), false, -1, kNotConstant});
      touch(read, get->Base(), get->Size());
      continue;
    }
    // Results go above every live temporary, so that no operation writes
    // over an argument it is still reading.
    int offset = stride_;
    for (const Entry& s : stack)
      if (s.temporary) offset = std::max(offset, s.offset + s.size);
    Step step{e.function.get(), e.argCount, int(program.argOffsets.size()), offset, result};
    for (int a = 0; a < e.argCount; ++a) {
      program.argOffsets.push_back(stack[first + size_t(a)].offset);
      program.argSizes.push_back(sizes[a]);
      program.argConstants.push_back(kNotConstant);
    }
    // Which record floats the step reads and writes.
    bool isAssign = e.function->IsKindOf("FAssign");
    // Argument 0 is the value, and arguments 1 and 2 are the member base and size. When both come
    // straight from FPush<float> steps, they are folded in as constants.
    if (isAssign && stack[first + 1].pushStep >= 0 && stack[first + 2].pushStep >= 0) {
      // A member's own base and size: the assignment takes them as
      // constants and their pushes are not run.
      float base = stack[first + 1].constant, size = stack[first + 2].constant;
      program.argConstants[size_t(step.firstArg) + 1] = base;
      program.argConstants[size_t(step.firstArg) + 2] = size;
      dropped[size_t(stack[first + 1].pushStep)] = 1;
      dropped[size_t(stack[first + 2].pushStep)] = 1;
      // Base 2 and size 3 with a 2-float value mark rows 2 and 3 as written.
      if (base >= 0 && base < float(stride_) && size >= 0 && size <= 4) touch(written, int(base), std::min(int(size), int(sizes[0])));
    } else if (get && get->Base() >= 0) {
      touch(read, get->Base(), get->Size());
    } else if (!WorksOnValuesOnly(*e.function)) {
      // Any other operation may touch any record float, so every member row is copied in and back.
      allRows = true;
    }
    int pushStep = -1;
    float constant = kNotConstant;
    // The FPush<float> step index is kept so that a later assignment can fold its constant.
    if (auto* push = dynamic_cast<const FPush<float>*>(e.function.get())) {
      pushStep = int(program.steps.size());
      constant = push->Value();
    }
    stack.resize(first);
    if (result > 0) {
      if (stack.size() >= limit) break;
      stack.push_back({offset, result, true, pushStep, constant});
      program.floats = std::max(program.floats, offset + result);
    }
    program.steps.push_back(step);
    // `dropped` runs parallel to `steps`.
    dropped.push_back(0);
    if (!IsOrderFree(*e.function)) program.orderFree = false;
  }
  // Drop the pushes whose constants went into assignments.
  size_t kept = 0;
  // Compaction leaves the argument arrays alone, because each step finds its arguments through
  // firstArg.
  for (size_t i = 0; i < program.steps.size(); ++i)
    if (!dropped[i]) program.steps[kept++] = program.steps[i];
  program.steps.resize(kept);
  for (int k = 0; k < stride_; ++k) {
    // Written rows are copied in as well, so lanes and floats a step does not write keep their
    // values when copied back.
    if (allRows || read[size_t(k)] || written[size_t(k)]) program.rowsIn.push_back(k);
    if (allRows || written[size_t(k)]) program.rowsOut.push_back(k);
  }
}
