#pragma once
// TLuaParticleSystem: one particle effect. It owns the effect's script state
// (or shares one process-wide state when the setting "lpsonescript" is on),
// the member layout, the two compiled op streams (initialisation and
// animation), the particle pool and a renderer.
//
// An effect script allocates members (`Allocate`), writes statements such
// as pPosition:Anim(pPosition + fTimeScale(pVelocity)) that the built-in
// library "particles.lua" compiles into the streams, sizes the pool
// (`SetNumParticles`) and defines `Update(seconds)`, which usually spawns.
// Each `Update` runs that function and then the animation stream over every
// live particle; spawning runs the initialisation stream on the new record.
//
// Main thread only. Script errors are logged (the call returns); a missing
// effect file makes `Load` false with a log line naming it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/random.h"
#include "gfx/geometry.h"
#include "gfx/particles/particle_collection.h"
#include "gfx/particles/particle_function.h"
#include "res/asset_map.h"

struct lua_State;
class TScript;
class TParticleRenderer;

// What an effect's "CreateFx" reaches: the sprite that shows the effect.
class TParticleHost {
 public:
  virtual ~TParticleHost() = default;
  // Called with the description table at `tableIndex` of `L`.
  virtual void CreateFx(lua_State* L, int tableIndex) = 0;
};

// One compiled operation of a stream with its argument sizes (up to three
// held here, more in the system's argument-size pool).
struct TStreamEntry {
  static constexpr int kInlineSizes = 3;
  std::shared_ptr<TParticleFunction> function;
  int argCount = 0;
  uint8_t inlineSizes[kInlineSizes] = {};
  uint32_t poolOffset = 0;
};

class TLuaParticleSystem {
 public:
  static constexpr int kMaxStride = 255;
  static constexpr size_t kMaxBlockBytes = size_t(64) << 20;
  static constexpr int kMaxValueDepth = 200;

  // Without a renderer, a T2dParticleRenderer is made and owned; a given
  // one is borrowed and must outlive the system.
  explicit TLuaParticleSystem(TParticleRenderer* renderer = nullptr);
  TLuaParticleSystem(const TLuaParticleSystem&) = delete;
  TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;
  virtual ~TLuaParticleSystem();

  // Effect text (anything without ".lua") is run directly; a ".lua" name
  // is looked up as given, then through the effect's folder, "assets/" and
  // "assets/fx/". False when the file is missing or does not compile.
  virtual bool Load(const std::string& fileOrText);
  // Runs the effect's Update(seconds), then animates every live particle.
  virtual void Update(float milliseconds);
  // Back to an empty, loaded-library state.
  void Reset();
  // Makes `function` the parameter `name`: the script global `name` becomes
  // a member handle with a negative base that evaluates it.
  void AddParameter(const std::string& name, std::shared_ptr<TParticleFunction> function);
  bool IsDone() const { return done_; }
  // Draws the live particles, offset by `origin`.
  void Draw(TVec2 origin);

  float GetAlpha() const { return alpha_; }
  void SetAlpha(float alpha) { alpha_ = alpha; }
  // Makes the effect functions of the state act on this system (the state
  // may be shared); done by Load and Update, and needed before calling an
  // effect's function from outside.
  void MakeCurrent() const;
  void SetHost(TParticleHost* host) { host_ = host; }
  TParticleHost* Host() const { return host_; }

  // Spawns particles; a fractional count carries over to the next call.
  void CreateParticles(double count);
  int ParticleCount() const { return pool_.LiveCount(); }

  TParticleCollection& Pool() { return pool_; }
  const TParticleCollection& Pool() const { return pool_; }
  TParticleRenderer* Renderer() const { return renderer_; }
  lua_State* GetState() const;
  int Stride() const { return stride_; }
  const std::vector<uint8_t>& Layout() const { return layout_; }
  const std::vector<TStreamEntry>& InitStream() const { return initStream_; }
  const std::vector<TStreamEntry>& AnimStream() const { return animStream_; }
  // The argument sizes of a stream entry.
  const uint8_t* ArgSizes(const TStreamEntry& entry) const;
  const std::string& Folder() const { return folder_; }
  int SystemNumber() const { return systemNumber_; }
  const std::vector<std::shared_ptr<TParticleFunction>>& Parameters() const { return parameters_; }

  // The shared random generator: seeded from fresh random bits, or from a
  // fixed key when `fixed` (replays, tools and tests, so runs repeat).
  static void UseFixedSeed(bool fixed);
  static TRandom& Random();

  // Script-side operations (the bound functions call these).
  int Allocate(lua_State* L, int size);
  bool SetNumParticles(double count);
  void SetTexture(const std::string& file);
  // Compiles the value at `index` onto the current op list; −1 when it
  // cannot be compiled (nothing is then appended).
  int CompileValue(lua_State* L, int index, int depth);
  void AccumulateStream(bool init);
  void SetDone() { done_ = true; }

 private:
  // A stream laid out for block evaluation: each operation with the places
  // of its arguments and result in the register file. The layout stops at
  // the first operation that could never run (too few arguments, sizes
  // that do not fit, a stack past its 255 entries).
  struct Step {
    TParticleFunction* function;
    int argCount;
    int firstArg;  // into argOffsets / argSizes
    int resultOffset;
    int resultSize;
  };
  struct Program {
    std::vector<Step> steps;
    std::vector<int> argOffsets;
    std::vector<uint8_t> argSizes;
    std::vector<float> argConstants;
    int floats = 0;
    // The record floats copied into the register file before a block runs,
    // and those copied back after it.
    std::vector<int> rowsIn, rowsOut;
    // Nothing in it depends on the order particles are run in (no random
    // draws, counters, log lines or parameter functions), so a pass may
    // run the pool in index order instead of live-list order.
    bool orderFree = true;
  };

  void Register();
  void RunLibrary();
  void RebuildPrograms();
  void BuildProgram(const std::vector<TStreamEntry>& stream, Program& program);
  // Runs `program` over one block (at most TParticleBlock::kLanes lanes)
  // whose rows are `rows`; lanes set in `stopped` are skipped. `alive`
  // gets each lane's alive flag.
  void RunSteps(const Program& program, float* const* rows, int lanes, uint8_t* stopped, uint8_t* alive);
  // Runs `program` over the records `indices`, copied into the register
  // file's member rows and back.
  void RunGathered(const Program& program, const int* indices, int lanes, uint8_t* alive);
  // Runs `program` over the records start … start + lanes − 1 in place.
  void RunInPlace(const Program& program, int start, int lanes, uint8_t* stopped, uint8_t* alive);
  void Append(std::shared_ptr<TParticleFunction> function, const uint8_t* sizes, int argCount);
  void TruncateOps(size_t size, size_t poolFill);

  TParticleRenderer* renderer_;
  std::unique_ptr<TParticleRenderer> ownedRenderer_;
  TParticleCollection pool_;
  std::shared_ptr<TScript> script_;
  bool sharedState_ = false;
  int systemNumber_ = 0;
  std::string updateFunction_;  // "Update" or "Update%d"
  std::string folder_;
  TAssetMap assets_;
  std::vector<uint8_t> layout_;
  int stride_ = 0;
  std::vector<std::shared_ptr<TParticleFunction>> parameters_;
  std::vector<TStreamEntry> current_, initStream_, animStream_;
  Program initProgram_, animProgram_;
  std::vector<float> registers_;
  // Row pointers of a block: every row in the register file, and the same
  // with the member rows on the pool's columns.
  std::vector<float*> registerRows_, columnRows_;
  std::vector<uint8_t> argPool_;
  double spawnAccumulator_ = 0;
  bool done_ = false;
  float alpha_ = 1;
  TParticleHost* host_ = nullptr;
  std::unique_ptr<TParticleStack> stack_;
};
