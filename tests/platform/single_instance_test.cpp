/*
 * Tests a named single-instance lock: Acquire returns a holder if no one holds the name, and
 * otherwise returns null, sets running to true and sends a raise request that the first holder
 * collects once with TakeRaiseRequest.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(SingleInstance, SecondHolderIsRefusedAndAsksTheFirstToRaise) {
  // The process id makes the lock name unique to this test run.
  std::string name = "lktest_instance_" + std::to_string(getpid());
  bool running = true;
  auto first = platform::SingleInstance::Acquire(name, running);
  ASSERT_TRUE(first);
  EXPECT_FALSE(running);
  EXPECT_FALSE(first->TakeRaiseRequest());

  auto second = platform::SingleInstance::Acquire(name, running);
  EXPECT_FALSE(second);
  EXPECT_TRUE(running);
  EXPECT_TRUE(first->TakeRaiseRequest());
  EXPECT_FALSE(first->TakeRaiseRequest());  // one request, reported once

  // Releasing the holder frees the name, so the next Acquire succeeds.
  first.reset();  // the lock goes with the process's holder
  auto third = platform::SingleInstance::Acquire(name, running);
  EXPECT_TRUE(third);
  EXPECT_FALSE(running);
}

TEST(SingleInstance, NameDropsPathSeparatorsAndColons) {
  // Each '/', '\\' and ':' is removed, and all other characters are kept in order.
  EXPECT_EQ(platform::SingleInstance::NameFromPath("/opt/game:1/bin\\brambly"), "optgame1binbrambly");
}

}  // namespace
