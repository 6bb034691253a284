/*
 * Implements the particle operations of compiled streams and the value stack they share.
 * ResultSize gives the result size for a shape of argument sizes, or −1 for a shape the operation
 * rejects. At run time an operation either works on one particle in Evaluate, where it takes the
 * top ArgCount entries of a TParticleStack and swaps them for its result through ReplaceArgs, or
 * on a block of lanes in EvaluateBlock, where it reads and writes register-file rows at argOffsets
 * and resultOffset. Operations without a block form inherit EvaluateBlock, which replays Evaluate
 * lane by lane. CreateParticleOperation builds a fresh instance for a script name.
 */
#include "gfx/particles/particle_function.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "app/log.h"

// ---- stack ----

void TParticleStack::ResetTo(float* record, const uint8_t* memberSizes, int memberCount) {
  // The first memberCount entries view consecutive slices of the record, one per member. A size-3
  // member after a size-2 one starts at record + 2. These entries carry scratch mark 0, and the
  // scratch starts over.
  int offset = 0;
  for (int i = 0; i < memberCount; ++i) {
    entries_[i].data = record + offset;
    entries_[i].size = memberSizes[i];
    entries_[i].scratchMark = 0;
    offset += memberSizes[i];
  }
  depth_ = memberCount;
  scratchTop_ = 0;
  argCount_ = 0;
}

void TParticleStack::Pop(int n) {
  if (n <= 0) return;
  // n is clamped to the depth. The first popped entry's mark is the scratch top from before its
  // push, so the scratch falls back to where that entry began.
  if (n > depth_) n = depth_;
  depth_ -= n;
  scratchTop_ = entries_[depth_].scratchMark;
}

bool TParticleStack::Push(const float* values, int size) {
  // Each entry holds one to four floats. A full stack or a bad size returns false and writes
  // nothing.
  if (depth_ >= kMaxEntries || size < 1 || size > 4) return false;
  Entry& e = entries_[depth_];
  e.scratchMark = uint16_t(scratchTop_);
  e.data = scratch_ + scratchTop_;
  e.size = uint8_t(size);
  // memmove: the values may be a popped argument that overlaps the slot.
  std::memmove(e.data, values, size_t(size) * sizeof(float));
  scratchTop_ += size;
  ++depth_;
  return true;
}

bool TParticleStack::ReplaceArgs(const float* values, int size) {
  float copy[4];
  if (size < 1 || size > 4) return false;
  // The result is copied out before Pop releases the scratch that the arguments occupied.
  std::memcpy(copy, values, size_t(size) * sizeof(float));
  Pop(argCount_);
  return Push(copy, size);
}

void TParticleFunction::EvaluateLane(TParticleBlock& b, int lane) {
  TParticleStack& st = *b.stack;
  // Depth 0: the stack holds only this lane's arguments. recordFloats is left as set, so it still
  // gives the record length.
  st.ResetTo(nullptr, nullptr, 0);
  st.alive = b.alive[lane] != 0;
  for (int a = 0; a < b.argCount; ++a) {
    float v[4];
    for (int c = 0; c < b.argSizes[a]; ++c) v[c] = b.Arg(a, c, lane);
    // A push that does not fit stops the lane; it then runs no later step.
    if (!st.Push(v, b.argSizes[a])) {
      b.stopped[lane] = 1;
      return;
    }
  }
  st.SetArgCount(b.argCount);
  // The lane's record, as the register file holds it.
  float record[TParticleStack::kMaxEntries];
  // Evaluate gets a private copy of the lane's member floats.
  int floats = st.recordFloats;
  for (int k = 0; k < floats; ++k) record[k] = b.Member(k, lane);
  // An operation with a result must leave exactly one entry of the planned size. Anything else
  // stops the lane rather than leaving its result slot unwritten.
  bool ok = Evaluate(record, st) && (b.resultSize == 0 || (st.Depth() == 1 && st.Top().size == b.resultSize));
  // The copy is written back before the check, so member writes made before a failure are kept.
  for (int k = 0; k < floats; ++k) b.Member(k, lane) = record[k];
  if (!ok) {
    b.stopped[lane] = 1;
    return;
  }
  // alive changes only on success, taken from the stack's flag that operations such as FExpire
  // clear.
  b.alive[lane] = st.alive ? 1 : 0;
  for (int c = 0; c < b.resultSize; ++c) b.Result(c, lane) = st.Top().data[c];
}

// The fallback block form: every lane not yet stopped runs through EvaluateLane.
void TParticleFunction::EvaluateBlock(TParticleBlock& b) {
  for (int i = 0; i < b.lanes; ++i)
    if (!b.stopped[i]) EvaluateLane(b, i);
}

bool TParticleFunction::IsKindOf(const char* className) const {
  // A null name never matches.
  return className && std::strcmp(className, GetClassName()) == 0;
}

template <>
const char* FPush<float>::GetClassName() const { return "FPush<float>"; }
template <>
const char* FPush<TVec2>::GetClassName() const { return "FPush<TVec2>"; }
template <>
const char* FPush<TVec3>::GetClassName() const { return "FPush<TVec3>"; }
template <>
const char* FPush<TVec4>::GetClassName() const { return "FPush<TVec4>"; }

void ReportParticleIndexError(int index, const std::string* parameterName) {
  if (parameterName)
    Log("Out of range parameter index [%d] when indexing %s", index, parameterName->c_str());
  else
    Log("Out of range parameter index [%d]", index);
}

int FGetParticleParam::ResultSize(int argCount, const uint8_t*) const {
  // Takes no arguments and yields its own size, from 1 to 4.
  return argCount == 0 && size_ >= 1 && size_ <= 4 ? size_ : -1;
}

bool FGetParticleParam::Evaluate(float* record, TParticleStack& stack) {
  if (stack.ArgCount() != 0) return false;
  // A base of zero or more names a member slice of the record, which is pushed as it stands.
  if (base_ >= 0) {
    if (base_ + size_ > stack.recordFloats) return false;
    return stack.Push(record + base_, size_);
  }
  // A negative base names a parameter: −1 is parameter 0, −3 is parameter 2. The parameter's own
  // Evaluate pushes the value.
  size_t k = size_t(-base_ - 1);
  if (!stack.parameters || k >= stack.parameters->size()) return false;
  return (*stack.parameters)[k]->Evaluate(record, stack);
}

void FGetParticleParam::EvaluateBlock(TParticleBlock& b) {
  // Parameters have no block form here, so they go lane by lane.
  if (base_ < 0) {
    TParticleFunction::EvaluateBlock(b);
    return;
  }
  // A member that runs past the record stops every lane of the block.
  if (base_ + size_ > b.stack->recordFloats) {
    for (int i = 0; i < b.lanes; ++i) b.stopped[i] = 1;
    return;
  }
  // A member's value is its rows, copied into the result rows.
  for (int c = 0; c < size_; ++c) TParticleBlock::Copy(b.Slot(b.resultOffset + c), b.Slot(base_ + c));
}

namespace {

constexpr int kLanes = TParticleBlock::kLanes;

// r = op(x) and r = op(x, y) over every lane of a block.
template <class Op>
inline void Map(float* __restrict r, const float* __restrict x, Op op) {
  // Both forms run over all kLanes lanes, however many of them hold a particle.
  for (int i = 0; i < kLanes; ++i) r[i] = op(x[i]);
}
template <class Op>
inline void Map(float* __restrict r, const float* __restrict x, const float* __restrict y, Op op) {
  for (int i = 0; i < kLanes; ++i) r[i] = op(x[i], y[i]);
}

// A script number as an int: truncated toward zero, NaN and huge values
// out of every range.
int ToIndex(float v) {
  // The negated test also catches NaN. The −1000000000 it returns fails every range check below.
  // Truncation makes −0.5 into 0 and 2.9 into 2.
  if (!(v > -1e9f && v < 1e9f)) return -1000000000;
  return int(v);
}

// ---- operations ----

// Shared shape checks of ResultSize.
bool AllSize(int argCount, const uint8_t* s, int size) {
  for (int i = 0; i < argCount; ++i)
    if (s[i] != size) return false;
  return true;
}

class FAssign : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FAssign"; }
  // The arguments are value, member base and member size; nothing is left on the stack.
  int ResultSize(int n, const uint8_t* s) const override { return n == 3 && s[1] == 1 && s[2] == 1 ? 0 : -1; }
  bool Evaluate(float* record, TParticleStack& st) override {
    if (st.ArgCount() != 3 || st.Arg(1).size != 1 || st.Arg(2).size != 1) return false;
    const auto& value = st.Arg(0);
    int base = ToIndex(st.Arg(1).data[0]);
    int size = ToIndex(st.Arg(2).data[0]);
    if (base < 0 || base >= st.recordFloats) return false;
    // Copy no more than the value holds, the member is long, or the record
    // has left.
    int n = std::min({int(value.size), size, st.recordFloats - base});
    for (int i = 0; i < n; ++i) record[base + i] = value.data[i];
    st.Pop(3);
    return true;
  }
  void EvaluateBlock(TParticleBlock& b) override {
    int valueSize = b.argSizes[0];
    // Usually base and size are constants (the member's): copy whole rows.
    float base0 = b.argConstants[1], size0 = b.argConstants[2];
    bool uniform = base0 == base0 && size0 == size0;
    if (!uniform && b.argConstants[1] != b.argConstants[1] && b.argConstants[2] != b.argConstants[2]) {
      base0 = b.Arg(1, 0, 0), size0 = b.Arg(2, 0, 0);
      uniform = true;
      for (int i = 1; i < b.lanes; ++i) uniform = uniform && b.Arg(1, 0, i) == base0 && b.Arg(2, 0, i) == size0;
    }
    int base = ToIndex(base0);
    // A uniform base outside the record stops the whole block.
    if (uniform && (base < 0 || base >= b.stack->recordFloats)) {
      for (int i = 0; i < b.lanes; ++i) b.stopped[i] = 1;
      return;
    }
    if (uniform) {
      int n = std::min({valueSize, ToIndex(size0), b.stack->recordFloats - base});
      // The value may be a member's own rows: copy as memmove would.
      bool backwards = b.argOffsets[0] < base;
      bool anyStopped = false;
      // Stopped lanes must keep their member values, so whole-row memcpy is used only when no lane
      // has stopped.
      for (int i = 0; i < b.lanes; ++i) anyStopped |= b.stopped[i] != 0;
      for (int k = 0; k < n; ++k) {
        int c = backwards ? n - 1 - k : k;
        float* dst = b.Slot(base + c);
        const float* src = b.Slot(b.argOffsets[0] + c);
        // The value already sits in the member's own row.
        if (dst == src) continue;
        if (!anyStopped) std::memcpy(dst, src, sizeof(float) * size_t(b.lanes));
        else
          for (int i = 0; i < b.lanes; ++i) dst[i] = b.stopped[i] ? dst[i] : src[i];
      }
      return;
    }
    for (int i = 0; i < b.lanes; ++i) {
      if (b.stopped[i]) continue;
      int base = ToIndex(b.Arg(1, 0, i));
      int size = ToIndex(b.Arg(2, 0, i));
      if (base < 0 || base >= b.stack->recordFloats) {
        b.stopped[i] = 1;
        continue;
      }
      int n = std::min({valueSize, size, b.stack->recordFloats - base});
      // Values are read into v before any write, since the value's rows may overlap the member's
      // in this lane.
      float v[4];
      for (int c = 0; c < n; ++c) v[c] = b.Arg(0, c, i);
      for (int c = 0; c < n; ++c) b.Member(base + c, i) = v[c];
    }
  }
};

// a ± b, component-wise; b may also be one float applied to every component.
template <bool kSubtract>
class FAddSub : public TParticleFunction {
 public:
  const char* GetClassName() const override { return kSubtract ? "FSub" : "FAdd"; }
  int ResultSize(int n, const uint8_t* s) const override {
    // The second argument may match the first's size or be one float. Example: (1, 2, 3) − 0.5
    // gives (0.5, 1.5, 2.5).
    return n == 2 && (s[1] == s[0] || s[1] == 1) ? s[0] : -1;
  }
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 2) return false;
    const auto& a = st.Arg(0);
    const auto& b = st.Arg(1);
    if (b.size != a.size && b.size != 1) return false;
    float r[4];
    for (int i = 0; i < a.size; ++i) {
      float bv = b.data[b.size == 1 ? 0 : i];
      r[i] = kSubtract ? a.data[i] - bv : a.data[i] + bv;
    }
    return st.ReplaceArgs(r, a.size);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    int n = b.argSizes[0];
    bool broadcast = b.argSizes[1] == 1;
    for (int c = 0; c < n; ++c) {
      // A broadcast second argument reads its single row for every component.
      Map(b.Slot(b.resultOffset + c), b.Slot(b.argOffsets[0] + c), b.Slot(b.argOffsets[1] + (broadcast ? 0 : c)),
          [](float x, float y) { return kSubtract ? x - y : x + y; });
    }
  }
};

template <bool kDivide>
class FMulDiv : public TParticleFunction {
 public:
  const char* GetClassName() const override { return kDivide ? "FDiv" : "FMul"; }
  // The divisor or factor must be one float. It scales every component, so (4, 6) / 2 gives (2,
  // 3).
  int ResultSize(int n, const uint8_t* s) const override { return n == 2 && s[1] == 1 ? s[0] : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 2 || st.Arg(1).size != 1) return false;
    const auto& a = st.Arg(0);
    float b = st.Arg(1).data[0];
    float r[4];
    for (int i = 0; i < a.size; ++i) r[i] = kDivide ? a.data[i] / b : a.data[i] * b;
    return st.ReplaceArgs(r, a.size);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    for (int c = 0; c < b.argSizes[0]; ++c) {
      Map(b.Slot(b.resultOffset + c), b.Slot(b.argOffsets[0] + c), b.Slot(b.argOffsets[1]),
          [](float x, float y) { return kDivide ? x / y : x * y; });
    }
  }
};

class FUnm : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FUnm"; }
  int ResultSize(int n, const uint8_t* s) const override { return n == 1 ? s[0] : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 1) return false;
    const auto& a = st.Arg(0);
    float r[4];
    for (int i = 0; i < a.size; ++i) r[i] = -a.data[i];
    return st.ReplaceArgs(r, a.size);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    for (int c = 0; c < b.argSizes[0]; ++c) {
      Map(b.Slot(b.resultOffset + c), b.Slot(b.argOffsets[0] + c), [](float x) { return -x; });
    }
  }
};

template <bool kOrEqual>
class FCompare : public TParticleFunction {
 public:
  const char* GetClassName() const override { return kOrEqual ? "FLe" : "FLt"; }
  // Two single floats give 1 or 0. A comparison with NaN is false, so it gives 0.
  int ResultSize(int n, const uint8_t* s) const override { return n == 2 && AllSize(2, s, 1) ? 1 : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 2 || st.Arg(0).size != 1 || st.Arg(1).size != 1) return false;
    float a = st.Arg(0).data[0], b = st.Arg(1).data[0];
    float r = (kOrEqual ? a <= b : a < b) ? 1.0f : 0.0f;
    return st.ReplaceArgs(&r, 1);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    Map(b.Slot(b.resultOffset), b.Slot(b.argOffsets[0]), b.Slot(b.argOffsets[1]),
        [](float x, float y) { return (kOrEqual ? x <= y : x < y) ? 1.0f : 0.0f; });
  }
};

// Reports an index error once per compiled occurrence, so a broken effect
// does not write a line per particle and update.
class FIndexBase : public TParticleFunction {
 protected:
  void Report(int index, const std::string* name) {
    // reported_ belongs to the instance, and kFactories makes one instance per call, so each
    // occurrence logs on its own.
    if (reported_) return;
    reported_ = true;
    ReportParticleIndexError(index, name);
  }

 private:
  bool reported_ = false;
};

class FIndex : public FIndexBase {
 public:
  const char* GetClassName() const override { return "FIndex"; }
  // Arguments are a member base and a 1-based component. Base 4 with k 2 reads record float 5.
  int ResultSize(int n, const uint8_t* s) const override { return n == 2 && AllSize(2, s, 1) ? 1 : -1; }
  bool Evaluate(float* record, TParticleStack& st) override {
    if (st.ArgCount() != 2 || st.Arg(0).size != 1 || st.Arg(1).size != 1) return false;
    int base = ToIndex(st.Arg(0).data[0]);
    int k = ToIndex(st.Arg(1).data[0]);
    if (base >= 0) {
      if (k < 1 || base + k - 1 >= st.recordFloats) {
        Report(k, nullptr);
        return false;
      }
      float r = record[base + k - 1];
      return st.ReplaceArgs(&r, 1);
    }
    // The base is widened before negating. The ToIndex sentinel then becomes parameter 999999999,
    // which fails the size check and is reported.
    size_t fn = size_t(-(int64_t)base - 1);
    if (!st.parameters || fn >= st.parameters->size()) {
      Report(k, nullptr);
      return false;
    }
    TParticleFunction& param = *(*st.parameters)[fn];
    // Evaluate the parameter above the arguments, then keep component k.
    int args = st.ArgCount();
    st.SetArgCount(0);
    bool ok = param.Evaluate(record, st);
    st.SetArgCount(args);
    if (!ok) return false;
    const auto& value = st.Top();  // the entry just pushed
    // k is checked against the parameter value's size. The pushed value is popped on both paths.
    if (k < 1 || k > value.size) {
      Report(k, &param.Name());
      st.Pop(1);
      return false;
    }
    float r = value.data[k - 1];
    st.Pop(1);
    return st.ReplaceArgs(&r, 1);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    for (int i = 0; i < b.lanes; ++i) {
      if (b.stopped[i]) continue;
      int base = ToIndex(b.Arg(0, 0, i));
      int k = ToIndex(b.Arg(1, 0, i));
      // Parameter bases need the stack path, so only that lane falls back to EvaluateLane.
      if (base < 0) {
        EvaluateLane(b, i);
      } else if (k < 1 || base + k - 1 >= b.stack->recordFloats) {
        Report(k, nullptr);
        b.stopped[i] = 1;
      } else {
        b.Result(0, i) = b.Member(base + k - 1, i);
      }
    }
  }
};

class FVIndex : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FVIndex"; }
  // Picks one component, 1-based, from a vector argument: (a, b, c) with 2 gives b.
  int ResultSize(int n, const uint8_t* s) const override { return n == 2 && s[1] == 1 ? 1 : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 2 || st.Arg(1).size != 1) return false;
    int k = ToIndex(st.Arg(1).data[0]);
    const auto& v = st.Arg(0);
    if (k < 1 || k > v.size) return false;
    float r = v.data[k - 1];
    return st.ReplaceArgs(&r, 1);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    int size = b.argSizes[0];
    for (int i = 0; i < b.lanes; ++i) {
      int k = ToIndex(b.Arg(1, 0, i));
      // An index outside the vector stops the lane.
      if (k < 1 || k > size) {
        b.stopped[i] = 1;
        continue;
      }
      b.Result(0, i) = b.Arg(0, k - 1, i);
    }
  }
};

class FNewIndex : public FIndexBase {
 public:
  const char* GetClassName() const override { return "FNewIndex"; }
  // Writes one float into the record and leaves the written value as the result. Blocks run it
  // through the inherited lane-by-lane form.
  int ResultSize(int n, const uint8_t* s) const override { return n == 3 && AllSize(3, s, 1) ? 1 : -1; }
  bool Evaluate(float* record, TParticleStack& st) override {
    if (st.ArgCount() != 3 || st.Arg(0).size != 1 || st.Arg(1).size != 1 || st.Arg(2).size != 1) return false;
    int base = ToIndex(st.Arg(0).data[0]);
    int k = ToIndex(st.Arg(1).data[0]);
    float v = st.Arg(2).data[0];
    // A negative base, a parameter, cannot be written; this fails without a report.
    if (base < 0) return false;
    if (k < 1 || base + k - 1 >= st.recordFloats) {
      Report(k, nullptr);
      return false;
    }
    record[base + k - 1] = v;
    return st.ReplaceArgs(&v, 1);
  }
};

class FTimeScale : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FTimeScale"; }
  int ResultSize(int n, const uint8_t* s) const override { return n == 1 ? s[0] : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 1) return false;
    const auto& a = st.Arg(0);
    // elapsedMs is turned into seconds. At 20 ms, (100, −50) becomes (2, −1).
    float scale = st.elapsedMs / 1000.0f;
    float r[4];
    for (int i = 0; i < a.size; ++i) r[i] = a.data[i] * scale;
    return st.ReplaceArgs(r, a.size);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    float scale = b.stack->elapsedMs / 1000.0f;
    for (int c = 0; c < b.argSizes[0]; ++c) {
      Map(b.Slot(b.resultOffset + c), b.Slot(b.argOffsets[0] + c), [scale](float x) { return x * scale; });
    }
  }
};

class FAge : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FAge"; }
  int ResultSize(int n, const uint8_t*) const override { return n == 0 ? 1 : -1; }
  // Pushes the stack's elapsedMs as one float.
  bool Evaluate(float*, TParticleStack& st) override { return st.ArgCount() == 0 && st.Push(&st.elapsedMs, 1); }
  void EvaluateBlock(TParticleBlock& b) override {
    TParticleBlock::Fill(b.Slot(b.resultOffset), b.stack->elapsedMs);
  }
};

class FExpire : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FExpire"; }
  int ResultSize(int n, const uint8_t* s) const override { return n == 1 && s[0] == 1 ? 1 : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 1 || st.Arg(0).size != 1) return false;
    float r = 0;
    // Any non-zero argument clears alive and gives 1; zero gives 0 and leaves alive as it was.
    if (st.Arg(0).data[0] != 0) {
      st.alive = false;
      r = 1;
    }
    return st.ReplaceArgs(&r, 1);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    const float* x = b.Slot(b.argOffsets[0]);
    Map(b.Slot(b.resultOffset), x, [](float v) { return v != 0 ? 1.0f : 0.0f; });
    // alive is AND-ed, so an earlier expiry stays. A stopped lane keeps its flag whatever its
    // argument.
    for (int i = 0; i < b.lanes; ++i) b.alive[i] &= uint8_t(x[i] == 0 || b.stopped[i]);
  }
};

class FVec : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FVec"; }
  // One to four single floats become one vector of that many components.
  int ResultSize(int n, const uint8_t* s) const override { return n >= 1 && n <= 4 && AllSize(n, s, 1) ? n : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    int n = st.ArgCount();
    if (n < 1 || n > 4) return false;
    float r[4];
    for (int i = 0; i < n; ++i) {
      if (st.Arg(i).size != 1) return false;
      r[i] = st.Arg(i).data[0];
    }
    return st.ReplaceArgs(r, n);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    for (int c = 0; c < b.argCount; ++c) {
      // The argument already sits in its result row, so there is nothing to copy.
      if (b.argOffsets[c] == b.resultOffset + c) continue;
      TParticleBlock::Copy(b.Slot(b.resultOffset + c), b.Slot(b.argOffsets[c]));
    }
  }
};

class FDistance : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FDistance"; }
  int ResultSize(int n, const uint8_t* s) const override { return n == 2 && s[0] == s[1] ? 1 : -1; }
  // The Euclidean distance between two vectors of the same size, as one float.
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 2 || st.Arg(0).size != st.Arg(1).size) return false;
    float sum = 0;
    for (int i = 0; i < st.Arg(0).size; ++i) {
      float d = st.Arg(1).data[i] - st.Arg(0).data[i];
      sum += d * d;
    }
    float r = std::sqrt(sum);
    return st.ReplaceArgs(&r, 1);
  }
};

class FRange : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FRange"; }
  int ResultSize(int n, const uint8_t* s) const override { return n == 2 && s[0] == s[1] ? s[0] : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 2 || st.Arg(0).size != st.Arg(1).size) return false;
    const auto& a = st.Arg(0);
    const auto& b = st.Arg(1);
    float r[4];
    // Each component draws its own Uniform. With a = 0, b = 10 and a draw of 0.25, the result is
    // 2.5.
    for (int i = 0; i < a.size; ++i) r[i] = a.data[i] + st.Uniform() * (b.data[i] - a.data[i]);
    return st.ReplaceArgs(r, a.size);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    int n = b.argSizes[0];
    for (int i = 0; i < b.lanes; ++i) {
      // A lane whose stream stopped (or that holds no particle) draws
      // nothing.
      if (b.stopped[i]) continue;
      float r[4];
      for (int c = 0; c < n; ++c) {
        float lo = b.Arg(0, c, i), hi = b.Arg(1, c, i);
        r[c] = lo + b.stack->Uniform() * (hi - lo);
      }
      for (int c = 0; c < n; ++c) b.Result(c, i) = r[c];
    }
  }
};

class FPick : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FPick"; }
  // Every argument must have the first one's size, and the result is one of them.
  int ResultSize(int n, const uint8_t* s) const override { return n >= 1 && AllSize(n, s, s[0]) ? s[0] : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    int n = st.ArgCount();
    if (n < 1) return false;
    for (int k = 1; k < n; ++k)
      if (st.Arg(k).size != st.Arg(0).size) return false;
    // With n = 3 and a draw of 0.7, i = int(2.1) = 2. The clamp keeps a draw that scales to n
    // inside the arguments.
    int i = int(st.Uniform() * float(n));
    if (i >= n) i = n - 1;
    const auto& v = st.Arg(i);
    return st.ReplaceArgs(v.data, v.size);
  }
};

// `whenSet` where `condition`, else `otherwise`, as bit operations (which
// the compiler vectorises where it keeps a branch).
inline float Select(bool condition, float whenSet, float otherwise) {
  // condition true gives a mask with all bits set, so whenSet's bits pass and otherwise's are
  // cleared. False gives the reverse.
  uint32_t mask = 0u - uint32_t(condition);
  return std::bit_cast<float>((std::bit_cast<uint32_t>(whenSet) & mask) |
                              (std::bit_cast<uint32_t>(otherwise) & ~mask));
}

// The value at t of a fade from v0 to v1 over d, over every lane. (t is
// taken as 0 when it is not above 0, NaN included.)
inline void FadeOneSegment(float* __restrict r, const float* __restrict t, const float* __restrict v0,
                           const float* __restrict d, const float* __restrict v1) {
  for (int i = 0; i < kLanes; ++i) {
    float ti = std::max(0.0f, t[i]);
    float inside = v0[i] + (ti / d[i]) * (v1[i] - v0[i]);
    // When d ≤ t, v1 is chosen over the interpolated value. At t = 0 with d = 0, that keeps 0 / 0
    // out of the result. Example: t 0.5, v0 0, d 2, v1 1 gives 0.25.
    r[i] = Select(d[i] <= ti, v1[i], inside);
  }
}

class FFade : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FFade"; }
  // t, then value, duration, value, …, value: an even count of at least 2.
  int ResultSize(int n, const uint8_t* s) const override {
    // Shape: t of one float, then values all of one size, with single-float durations between
    // them. Example: t, 1, 2, 0 fades from 1 to 0 over 2.
    if (n < 2 || n % 2 != 0 || s[0] != 1) return -1;
    for (int i = 1; i < n; ++i)
      if ((i % 2 == 1 && s[i] != s[1]) || (i % 2 == 0 && s[i] != 1)) return -1;
    return s[1];
  }
  bool Evaluate(float*, TParticleStack& st) override {
    int n = st.ArgCount();
    if (n < 2 || n % 2 != 0 || st.Arg(0).size != 1) return false;
    int size = st.Arg(1).size;
    for (int i = 1; i < n; ++i)
      if ((i % 2 == 1 && st.Arg(i).size != size) || (i % 2 == 0 && st.Arg(i).size != 1)) return false;
    float t = st.Arg(0).data[0];
    // A negative or NaN t counts as 0.
    if (!(t > 0)) t = 0;
    // n = 6 (t, v0, d0, v1, d1, v2) gives two segments.
    int segments = (n - 2) / 2;
    for (int k = 0; k < segments; ++k) {
      const float* v0 = st.Arg(1 + 2 * k).data;
      float d = st.Arg(2 + 2 * k).data[0];
      // Whole segments are consumed. With t = 3, d0 = 2 and d1 = 4, the first is skipped, t
      // becomes 1, and the result lies a quarter of the way from v1 to v2.
      if (d <= t) {
        t -= d;
        continue;
      }
      const float* v1 = st.Arg(3 + 2 * k).data;
      float f = t / d;
      float r[4];
      for (int i = 0; i < size; ++i) r[i] = v0[i] + f * (v1[i] - v0[i]);
      return st.ReplaceArgs(r, size);
    }
    // t past every duration gives the last value.
    const auto& last = st.Arg(n - 1);
    return st.ReplaceArgs(last.data, size);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    int n = b.argCount, size = b.argSizes[1], segments = (n - 2) / 2;
    // The rows of each argument (fades rarely have more than a few).
    constexpr int kMaxRows = 32;
    // Beyond the fixed row table, the lane-by-lane fallback is used.
    if (n > kMaxRows) {
      TParticleFunction::EvaluateBlock(b);
      return;
    }
    const float* rows[kMaxRows][4];
    for (int a = 0; a < n; ++a)
      for (int c = 0; c < b.argSizes[a]; ++c) rows[a][c] = b.Slot(b.argOffsets[a] + c);
    float* result[4];
    for (int c = 0; c < size; ++c) result[c] = b.Slot(b.resultOffset + c);
    if (segments == 1 && size == 1) {
      // One segment of single floats, the usual fade: no branches.
      FadeOneSegment(result[0], rows[0][0], rows[1][0], rows[2][0], rows[3][0]);
      return;
    }
    for (int i = 0; i < b.lanes; ++i) {
      float ti = rows[0][0][i] > 0 ? rows[0][0][i] : 0;
      // Walk the segments to the one holding ti (the last value past them).
      int k = 0;
      float d = 0;
      for (; k < segments; ++k) {
        d = rows[2 + 2 * k][0][i];
        // The negated test also stops at a NaN duration, which is then interpolated against.
        if (!(d <= ti)) break;
        ti -= d;
      }
      float r[4];
      if (k == segments) {
        for (int c = 0; c < size; ++c) r[c] = rows[n - 1][c][i];
      } else {
        float f = ti / d;
        for (int c = 0; c < size; ++c) {
          float v0 = rows[1 + 2 * k][c][i], v1 = rows[3 + 2 * k][c][i];
          r[c] = v0 + f * (v1 - v0);
        }
      }
      for (int c = 0; c < size; ++c) result[c][i] = r[c];
    }
  }
};

// a + (c ÷ N)(b − a) for the first component (closed: c ÷ (N − 1)), with a
// counter per compiled occurrence.
template <bool kClosed>
class FCycle : public TParticleFunction {
 public:
  const char* GetClassName() const override { return kClosed ? "FClosedCycle" : "FOpenCycle"; }
  int ResultSize(int n, const uint8_t* s) const override { return n == 3 && s[0] == s[1] && s[2] == 1 ? 1 : -1; }
  // Arguments are a, b and the count N. counter_ is shared by every particle this instance runs.
  // For an open cycle with a = 0, b = 1, N = 4, successive results are 0, 0.25, 0.5, 0.75, then 0
  // again. Closed, they are 0, 1/3, 2/3, 1.
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 3 || st.Arg(0).size != st.Arg(1).size || st.Arg(2).size != 1) return false;
    float a = st.Arg(0).data[0], b = st.Arg(1).data[0];
    float n = st.Arg(2).data[0];
    float steps = kClosed ? n - 1 : n;
    // No steps to spread over (closed N = 1, open N < 1, NaN): stay at a.
    float r = steps >= 1 ? a + (float(counter_) / steps) * (b - a) : a;
    // The counter wraps once counter + 1 reaches N. A NaN N resets it on every call.
    if (!(float(counter_ + 1) < n)) counter_ = 0;
    else ++counter_;
    return st.ReplaceArgs(&r, 1);
  }

 private:
  int counter_ = 0;
};

class FAlpha : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FAlpha"; }
  // Keeps the first three components of a colour of three or more and sets the fourth from the
  // single float.
  int ResultSize(int n, const uint8_t* s) const override { return n == 2 && s[0] >= 3 && s[1] == 1 ? 4 : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 2 || st.Arg(0).size < 3 || st.Arg(1).size != 1) return false;
    const float* c = st.Arg(0).data;
    float r[4] = {c[0], c[1], c[2], st.Arg(1).data[0]};
    return st.ReplaceArgs(r, 4);
  }
  void EvaluateBlock(TParticleBlock& b) override {
    for (int c = 0; c < 4; ++c)
      TParticleBlock::Copy(b.Slot(b.resultOffset + c), b.Slot(c < 3 ? b.argOffsets[0] + c : b.argOffsets[1]));
  }
};

class F2dRadius : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "F2dRadius"; }
  int ResultSize(int n, const uint8_t* s) const override {
    // Evaluate scales a direction drawn from Uniform by the radius. A second two-float argument
    // passes both shape checks, but only the radius enters the result.
    return (n == 1 && s[0] == 1) || (n == 2 && s[0] == 1 && s[1] == 2) ? 2 : -1;
  }
  bool Evaluate(float*, TParticleStack& st) override {
    int n = st.ArgCount();
    if (n < 1 || n > 2 || st.Arg(0).size != 1 || (n == 2 && st.Arg(1).size != 2)) return false;
    float radius = st.Arg(0).data[0];
    float theta = st.Uniform() * 6.28318530718f;
    float r[2] = {std::cos(theta) * radius, std::sin(theta) * radius};
    return st.ReplaceArgs(r, 2);
  }
};

class F2dRotation : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "F2dRotation"; }
  int ResultSize(int n, const uint8_t* s) const override { return n == 1 && s[0] == 1 ? 2 : -1; }
  bool Evaluate(float*, TParticleStack& st) override {
    if (st.ArgCount() != 1 || st.Arg(0).size != 1) return false;
    float theta = st.Arg(0).data[0];
    // A unit vector at angle theta, in radians as cos and sin take it.
    float r[2] = {std::cos(theta), std::sin(theta)};
    return st.ReplaceArgs(r, 2);
  }
};

class FDebug : public TParticleFunction {
 public:
  const char* GetClassName() const override { return "FDebug"; }
  // Accepts any arguments and leaves no result.
  int ResultSize(int, const uint8_t*) const override { return 0; }
  bool Evaluate(float*, TParticleStack& st) override {
    std::string text;
    char number[64];
    for (int i = 0; i < st.ArgCount(); ++i) {
      const auto& v = st.Arg(i);
      text += "(";
      for (int c = 0; c < v.size; ++c) {
        // Each component is printed with "%f", six decimals; each argument is bracketed and
        // followed by a space.
        std::snprintf(number, sizeof number, "%f", double(v.data[c]));
        if (c) text += ",";
        text += number;
      }
      text += ") ";
    }
    Log("Particle Values: %s", text.c_str());
    st.Pop(st.ArgCount());
    return true;
  }
};

template <class T>
std::shared_ptr<TParticleFunction> Make() {
  return std::make_shared<T>();
}

struct Factory {
  const char* name;
  std::shared_ptr<TParticleFunction> (*make)();
};

// Several names share a class, such as "fLess" and "lt". Each call to make builds a new instance,
// so counters and report flags are per compiled occurrence.
const Factory kFactories[] = {
    {"fTimeScale", &Make<FTimeScale>},
    {"fAge", &Make<FAge>},
    {"fPick", &Make<FPick>},
    {"fFade", &Make<FFade>},
    {"fOpenCycle", &Make<FCycle<false>>},
    {"fClosedCycle", &Make<FCycle<true>>},
    {"fAlpha", &Make<FAlpha>},
    {"fDebug", &Make<FDebug>},
    {"fDistance", &Make<FDistance>},
    {"f2dRadius", &Make<F2dRadius>},
    {"f2dRotation", &Make<F2dRotation>},
    {"fVec", &Make<FVec>},
    {"fRange", &Make<FRange>},
    {"fExpire", &Make<FExpire>},
    {"fLess", &Make<FCompare<false>>},
    {"fLessEqual", &Make<FCompare<true>>},
    {"assign", &Make<FAssign>},
    {"lt", &Make<FCompare<false>>},
    {"le", &Make<FCompare<true>>},
    {"add", &Make<FAddSub<false>>},
    {"sub", &Make<FAddSub<true>>},
    {"mul", &Make<FMulDiv<false>>},
    {"div", &Make<FMulDiv<true>>},
    {"unm", &Make<FUnm>},
    {"index", &Make<FIndex>},
    {"vindex", &Make<FVIndex>},
    {"newindex", &Make<FNewIndex>},
};

}  // namespace

std::shared_ptr<TParticleFunction> CreateParticleOperation(const std::string& scriptName) {
  // Linear scan; the first matching name wins, and an unknown name returns nullptr.
  for (const Factory& f : kFactories)
    if (scriptName == f.name) return f.make();
  return nullptr;
}

const std::vector<std::string>& ParticleOperationNames() {
  // Built once, on the first call, in table order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Factory& f : kFactories) v.push_back(f.name);
    return v;
  }();
  return names;
}
