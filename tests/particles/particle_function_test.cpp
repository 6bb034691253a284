/*
 * These tests run particle operations one at a time by script name. CreateParticleOperation builds
 * an operation. ResultSize gives its result size for given argument sizes, or -1 when the
 * arguments do not fit. Evaluate consumes the arguments pushed on a TParticleStack over a 4-float
 * record and leaves one result entry. Further tests check assign's bounds, the stack's entry
 * limit, the random operations and the name list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gfx/particles/particle_function.h"

namespace {

// Runs one operation on arguments of the given sizes (components 1, 2, …
// in order) and answers whether it evaluated.
struct OperationRun {
  // The stack gets a 4-float record and the run's own random source.
  explicit OperationRun(const char* name) : op(CreateParticleOperation(name)) {
    stack = std::make_unique<TParticleStack>();
    stack->random = &random;
    stack->recordFloats = 4;
    stack->ResetTo(record, nullptr, 0);
  }
  // Values are numbered across all arguments. Sizes {2, 2} push (1, 2) and then (3, 4), because
  // next advances by each argument's size.
  bool Evaluate(const std::vector<int>& sizes) {
    float next = 1;
    for (int s : sizes) {
      float v[4] = {next, next + 1, next + 2, next + 3};
      next += float(s);
      if (!stack->Push(v, s)) return false;
    }
    stack->SetArgCount(int(sizes.size()));
    return op->Evaluate(record, *stack);
  }
  int ResultSize(const std::vector<int>& sizes) const {
    // Sizes are narrowed to uint8_t, the form ResultSize takes.
    std::vector<uint8_t> s(sizes.begin(), sizes.end());
    return op->ResultSize(int(s.size()), s.data());
  }

  std::shared_ptr<TParticleFunction> op;
  std::unique_ptr<TParticleStack> stack;
  TRandom random;
  float record[4] = {};
};

// Every case must fail twice: ResultSize returns -1 and Evaluate returns false.
TEST(ParticleFunctionTest, ArgumentsThatDoNotFitFailAtCompileAndRunTime) {
  const struct {
    const char* op;
    std::vector<int> sizes;
  } cases[] = {
      {"add", {2, 3}},        {"sub", {1}},          {"mul", {2, 2}},       {"div", {3, 2}},
      {"unm", {1, 1}},        {"lt", {2, 1}},        {"fLessEqual", {1, 3}}, {"fVec", {2}},
      {"fVec", {1, 1, 1, 1, 1}}, {"fRange", {2, 3}},  {"fDistance", {1, 2}}, {"fFade", {1, 1, 1}},
      {"fFade", {1, 2, 1, 3}}, {"fAlpha", {2, 1}},    {"f2dRadius", {1, 3}}, {"f2dRotation", {2}},
      {"fOpenCycle", {2, 1, 1}}, {"fExpire", {2}},    {"fTimeScale", {}},    {"fAge", {1}},
      {"assign", {2, 2, 1}},  {"index", {1, 2}},     {"newindex", {1, 1}},  {"fPick", {1, 2}},
  };
  for (const auto& c : cases) {
    OperationRun run(c.op);
    ASSERT_TRUE(run.op) << c.op;
    EXPECT_EQ(run.ResultSize(c.sizes), -1) << c.op << " with " << c.sizes.size() << " arguments";
    EXPECT_FALSE(run.Evaluate(c.sizes)) << c.op << " with " << c.sizes.size() << " arguments";
  }
}

// Worked results: fDistance from (1, 2) to (3, 4) is √8 ≈ 2.8284. fAlpha replaces the fourth
// component of (1, 2, 3, 4) with 5. f2dRotation of 1 gives (cos 1, sin 1). fExpire of 1 leaves 1.
TEST(ParticleFunctionTest, OperationsLeaveTheirResult) {
  const struct {
    const char* op;
    std::vector<int> sizes;
    std::vector<float> result;
  } cases[] = {
      {"add", {2, 2}, {4, 6}},          // (1,2) + (3,4)
      {"sub", {3, 1}, {-3, -2, -1}},    // (1,2,3) − 4
      {"mul", {2, 1}, {3, 6}},          // (1,2) × 3
      {"div", {1, 1}, {0.5f}},          // 1 ÷ 2
      {"unm", {2}, {-1, -2}},
      {"lt", {1, 1}, {1}},              // 1 < 2
      {"le", {1, 1}, {1}},
      {"vindex", {3, 1}, {3}},          // (1,2,3)[3], pushed by hand below
      {"fVec", {1, 1, 1}, {1, 2, 3}},
      {"fDistance", {2, 2}, {2.8284271f}},
      {"fAlpha", {4, 1}, {1, 2, 3, 5}},
      {"fFade", {1, 1, 1, 1}, {2.6666667f}},  // t = 1 of 3 on the way from 2 to 4
      {"fExpire", {1}, {1}},
      {"f2dRotation", {1}, {0.5403023f, 0.8414710f}},
  };
  for (const auto& c : cases) {
    OperationRun run(c.op);
    std::vector<int> sizes = c.sizes;
    if (std::string(c.op) == "vindex") {
      // (1,2,3) then the index 3.
      float v[3] = {1, 2, 3}, k = 3;
      run.stack->Push(v, 3);
      run.stack->Push(&k, 1);
      run.stack->SetArgCount(2);
      ASSERT_TRUE(run.op->Evaluate(run.record, *run.stack));
    } else {
      ASSERT_TRUE(run.Evaluate(sizes)) << c.op;
    }
    EXPECT_EQ(run.ResultSize(sizes), int(c.result.size())) << c.op;
    // The arguments are consumed, so only the result entry remains.
    ASSERT_EQ(run.stack->Depth(), 1) << c.op;
    const auto& top = run.stack->Top();
    ASSERT_EQ(top.size, c.result.size()) << c.op;
    for (size_t i = 0; i < c.result.size(); ++i) EXPECT_NEAR(top.data[i], c.result[i], 1e-5) << c.op << " [" << i << "]";
  }
}

// The value (1, 2, 3, 4) is written from float `base` for `size` floats into the 4-float record.
// Base 0 with size 2 copies two floats. Base 2 with size 4 stops at the record's end after two.
// Bases -1 and 4 fail and leave the record untouched. Evaluate succeeds exactly when 0 ≤ base < 4.
TEST(ParticleFunctionTest, AssignWritesOnlyInsideTheRecord) {
  const struct {
    float base, size;
    std::vector<float> record;
  } cases[] = {
      {0, 2, {1, 2, 0, 0}},   // the member's size limits the copy
      {2, 4, {0, 0, 1, 2}},   // the record's end limits it
      {-1, 2, {0, 0, 0, 0}},  // a parameter cannot be written
      {4, 1, {0, 0, 0, 0}},   // past the record
  };
  for (const auto& c : cases) {
    OperationRun run("assign");
    float value[4] = {1, 2, 3, 4};
    run.stack->Push(value, 4);
    run.stack->Push(&c.base, 1);
    run.stack->Push(&c.size, 1);
    run.stack->SetArgCount(3);
    bool ok = run.op->Evaluate(run.record, *run.stack);
    EXPECT_EQ(ok, c.base >= 0 && c.base < 4) << c.base;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(run.record[i], c.record[size_t(i)]) << "base " << c.base << " [" << i << "]";
  }
}

TEST(ParticleFunctionTest, StackStopsAtItsLimit) {
  auto stack = std::make_unique<TParticleStack>();
  stack->ResetTo(nullptr, nullptr, 0);
  float v[4] = {};
  // Every push up to kMaxEntries succeeds. One more fails, whatever its size.
  for (int i = 0; i < TParticleStack::kMaxEntries; ++i) ASSERT_TRUE(stack->Push(v, 4));
  EXPECT_FALSE(stack->Push(v, 1));
}

// fRange picks each component between the matching components of its two arguments, so x is in [1,
// 3) and y is in [2, 4). fPick returns one of its arguments whole.
TEST(ParticleFunctionTest, RangeAndPickStayInsideTheirArguments) {
  OperationRun range("fRange");
  OperationRun pick("fPick");
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(range.Evaluate({2, 2}));  // (1,2) … (3,4)
    const auto& r = range.stack->Top();
    EXPECT_TRUE(r.data[0] >= 1 && r.data[0] < 3 && r.data[1] >= 2 && r.data[1] < 4);
    // The result is popped each round, so 200 rounds never reach the stack's entry limit.
    range.stack->Pop(1);
    ASSERT_TRUE(pick.Evaluate({1, 1, 1}));
    float p = pick.stack->Top().data[0];
    EXPECT_TRUE(p == 1 || p == 2 || p == 3);
    pick.stack->Pop(1);
  }
}

// The list has 27 names, each with a factory. An unknown name gives null.
TEST(ParticleFunctionTest, EveryScriptNameHasAFactory) {
  const auto& names = ParticleOperationNames();
  EXPECT_EQ(names.size(), 27u);
  for (const auto& n : names) EXPECT_TRUE(CreateParticleOperation(n)) << n;
  EXPECT_FALSE(CreateParticleOperation("fNothing"));
  // Each occurrence gets its own instance (cycle counters are per occurrence).
  EXPECT_NE(CreateParticleOperation("fOpenCycle"), CreateParticleOperation("fOpenCycle"));
}

}  // namespace
