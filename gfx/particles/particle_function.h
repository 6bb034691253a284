#pragma once
// The op streams of particle effects.
//
// An effect's expressions are compiled once into streams of operations; a
// small stack machine runs a stream over one particle's float record at a
// time. Each operation (`TParticleFunction`) takes its arguments from the
// top of the evaluation stack and pushes its result; a statement pushes
// nothing. An operation whose arguments do not fit (count or sizes) answers
// false, which ends the stream for that particle in this pass.
//
// The stack's bottom entries are the particle's members in allocation
// order and address the record itself; temporaries live in a scratch area
// owned by the stack, never in another particle's record. Values are 1 to 4
// floats. Everything here runs on the main thread and allocates nothing
// while a stream runs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/random.h"
#include "gfx/geometry.h"

class TParticleFunction;

struct TVec3 {
  float x = 0, y = 0, z = 0;
};
struct TVec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

// The evaluation stack, with what a pass over the particles shares: the
// elapsed time, the alive flag of the particle being run, the random
// generator and the effect's parameter functions.
class TParticleStack {
 public:
  static constexpr int kMaxEntries = 255;
  static constexpr int kScratchFloats = kMaxEntries * 4;

  struct Entry {
    float* data;
    uint8_t size;
    uint16_t scratchMark;  // scratch fill before this entry was pushed
  };

  // Makes the member entries address `record`: one entry per member size,
  // in allocation order.
  void ResetTo(float* record, const uint8_t* memberSizes, int memberCount);

  int Depth() const { return depth_; }
  // The argument count of the operation being evaluated.
  int ArgCount() const { return argCount_; }
  void SetArgCount(int n) { argCount_ = n; }
  // Argument i (0-based) of the current operation.
  const Entry& Arg(int i) const { return entries_[depth_ - argCount_ + i]; }
  const Entry& Top() const { return entries_[depth_ - 1]; }
  // Removes `n` entries from the top.
  void Pop(int n);
  // Pops the current operation's arguments and pushes `size` floats copied
  // from `values` (which may point into the popped arguments). False when
  // the stack is full: the stream stops.
  bool ReplaceArgs(const float* values, int size);
  // Pushes `size` floats; false when the stack is full.
  bool Push(const float* values, int size);

  // Shared by the operations of one pass.
  float elapsedMs = 0;
  bool alive = true;
  int recordFloats = 0;  // floats in use per record (the stride)
  TRandom* random = nullptr;
  const std::vector<std::shared_ptr<TParticleFunction>>* parameters = nullptr;

  // A uniform number in [0, 1).
  float Uniform() {
    float u = float(random->Next() * (1.0 / 4294967296.0));
    return u < 1.0f ? u : 0.99999994f;
  }

 private:
  Entry entries_[kMaxEntries];
  float scratch_[kScratchFloats];
  int depth_ = 0;
  int argCount_ = 0;
  int scratchTop_ = 0;
};

// A block of particles run through one operation together. A stream's
// stack shape is fixed when it is compiled (every argument size is known),
// so each stack entry has a fixed place: float k of the stack is row k, an
// array holding that float for up to kLanes particles side by side. The
// first `recordFloats` rows are the particles' own record floats (the
// pool's columns themselves when the block's records lie side by side,
// else rows of a register file filled from the records before the stream
// runs and copied back after it), so members are read and written in
// place; the rows of temporaries lie above them in the register file. A
// stream then runs operation by operation over the whole block, which is
// what keeps the per-particle cost low.
//
// Operations that only compute values (no record writes, no random draws,
// no side effects) work on every one of the kLanes lanes, whatever the
// block's count: a fixed count lets the compiler vectorise the loops. The
// extra lanes hold leftovers and are never stored to a record; the pool
// keeps a block's worth of floats after its last column so reading them is
// safe. A result's rows never overlap its arguments' rows.
struct TParticleBlock {
  static constexpr int kLanes = 64;

  float* const* rows;     // row k: float k of every lane
  int lanes;              // particles in this block
  uint8_t* stopped;       // set: the stream stopped for that lane
  uint8_t* alive;         // cleared by fExpire
  // The pass's shared values (elapsed time, random generator, parameters,
  // record size), and a scratch stack for evaluating one lane at a time.
  TParticleStack* stack;
  // The current operation's arguments and result (their first rows).
  const int* argOffsets;
  const uint8_t* argSizes;
  // Per argument: its value when the compiler knew it to be a constant
  // float (its rows are then not filled), else NaN.
  const float* argConstants;
  int argCount;
  int resultOffset;
  int resultSize;

  // Whole-row helpers over every lane (their restrict parameters are what
  // let the compiler vectorise).
  static void Fill(float* __restrict row, float value) {
    for (int i = 0; i < kLanes; ++i) row[i] = value;
  }
  static void Copy(float* __restrict to, const float* __restrict from) {
    for (int i = 0; i < kLanes; ++i) to[i] = from[i];
  }

  float* Slot(int floatOffset) const { return rows[floatOffset]; }
  // Record float k of a lane.
  float& Member(int k, int lane) const { return rows[k][lane]; }
  float Arg(int arg, int component, int lane) const { return rows[argOffsets[arg] + component][lane]; }
  float& Result(int component, int lane) const { return rows[resultOffset + component][lane]; }
};

class TParticleFunction {
 public:
  TParticleFunction() = default;
  TParticleFunction(const TParticleFunction&) = delete;
  TParticleFunction& operator=(const TParticleFunction&) = delete;

  virtual const char* GetClassName() const = 0;
  bool IsKindOf(const char* className) const;
  virtual ~TParticleFunction() = default;
  // Floats left on the stack by an evaluation with these argument sizes: 0
  // for a statement, −1 when the arguments do not fit.
  virtual int ResultSize(int argCount, const uint8_t* argSizes) const = 0;
  // Consumes the top ArgCount() entries and pushes the result.
  virtual bool Evaluate(float* record, TParticleStack& stack) = 0;
  // Evaluates every lane of the block that has not stopped, in lane order.
  // The base runs Evaluate for each lane on the block's scratch stack; the
  // common operations do the same work directly on the register file.
  virtual void EvaluateBlock(TParticleBlock& block);

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 protected:
  // Evaluates one lane of a block through Evaluate.
  void EvaluateLane(TParticleBlock& block, int lane);

 private:
  std::string name_;
};

// A constant of 1 to 4 floats.
template <class T>
class FPush : public TParticleFunction {
 public:
  static constexpr int kSize = sizeof(T) / sizeof(float);
  explicit FPush(const T& value) : value_(value) {}
  const char* GetClassName() const override;
  int ResultSize(int argCount, const uint8_t*) const override { return argCount == 0 ? kSize : -1; }
  bool Evaluate(float*, TParticleStack& stack) override {
    return stack.ArgCount() == 0 && stack.Push(reinterpret_cast<const float*>(&value_), kSize);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    const float* v = reinterpret_cast<const float*>(&value_);
    for (int c = 0; c < kSize; ++c) TParticleBlock::Fill(b.Slot(b.resultOffset + c), v[c]);
  }
  const T& Value() const { return value_; }

 private:
  T value_;
};

template <>
const char* FPush<float>::GetClassName() const;
template <>
const char* FPush<TVec2>::GetClassName() const;
template <>
const char* FPush<TVec3>::GetClassName() const;
template <>
const char* FPush<TVec4>::GetClassName() const;

// Reads a member: a base ≥ 0 copies the record's floats; a negative base −k
// evaluates parameter function k − 1.
class FGetParticleParam : public TParticleFunction {
 public:
  FGetParticleParam(int base, int size) : base_(base), size_(size) {}
  const char* GetClassName() const override { return "FGetParticleParam"; }
  int ResultSize(int argCount, const uint8_t*) const override;
  bool Evaluate(float* record, TParticleStack& stack) override;
  void EvaluateBlock(TParticleBlock& block) override;
  int Base() const { return base_; }
  int Size() const { return size_; }

 private:
  int base_, size_;
};

// Parameter functions with no arguments that push a 2-vector their owner
// keeps up to date: the emitter's position, and its up direction.
class TEmitterVector : public TParticleFunction {
 public:
  explicit TEmitterVector(float x, float y) { value_[0] = x, value_[1] = y; }
  int ResultSize(int argCount, const uint8_t*) const override { return argCount == 0 ? 2 : -1; }
  bool Evaluate(float*, TParticleStack& stack) override { return stack.ArgCount() == 0 && stack.Push(value_, 2); }
  void Set(float x, float y) { value_[0] = x, value_[1] = y; }
  float X() const { return value_[0]; }
  float Y() const { return value_[1]; }

 private:
  float value_[2];
};
class TEmitterLocus : public TEmitterVector {
 public:
  TEmitterLocus() : TEmitterVector(0, 0) {}
  const char* GetClassName() const override { return "TEmitterLocus"; }
};
class TEmitterUp : public TEmitterVector {
 public:
  TEmitterUp() : TEmitterVector(0, -1) {}
  const char* GetClassName() const override { return "TEmitterUp"; }
};

// Makes a new operation of a script name ("add", "fFade" …); null for an
// unknown name. Every compiled occurrence gets its own instance, so the
// cycle counters belong to the occurrence.
std::shared_ptr<TParticleFunction> CreateParticleOperation(const std::string& scriptName);
// The script names with a factory, in registration order: the 16 operation
// globals first, then the 11 operator names.
const std::vector<std::string>& ParticleOperationNames();
// How many of ParticleOperationNames() get a global function.
constexpr int kParticleGlobalOperationCount = 16;

// Reports an index error through the engine's failure reporter (the log).
void ReportParticleIndexError(int index, const std::string* parameterName);
