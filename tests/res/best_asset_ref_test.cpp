/*
 * Tests three asset holders. TKeepAliveQueue keeps references to the last 22 touched names, moving
 * a touched name to the end and popping the oldest when full. TBestImageRef tries a merged
 * image-and-mask loader, then a plain one. It remembers per name which loader worked or that none
 * did, later uses only that loader, and keeps those results in Recent. TBestAnimatedRef tries a
 * same-named sheet with its mask, then the description alone.
 */
#include "res/best_asset_ref.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/log.h"
#include "res/keep_alive_queue.h"

namespace {

struct Named : TAsset {
  explicit Named(std::string n) : name(std::move(n)) {}
  std::string name;
};

class LogLines {
 public:
  // The destructor removes the listener, so the lambda capturing this is never called after the
  // object is gone.
  LogLines() : id_(AddLogListener([this](const std::string& l) { lines.push_back(l); })) {}
  ~LogLines() { RemoveLogListener(id_); }
  std::vector<std::string> lines;

 private:
  int id_;
};

TEST(KeepAliveQueue, HoldsTheLast22AndMovesTouchedNamesToTheEnd) {
  LogLines log;
  TKeepAliveQueue queue;
  std::weak_ptr<TAsset> first;
  for (int i = 0; i < 22; ++i) {
    auto a = std::make_shared<Named>(std::to_string(i));
    // Only a weak reference is kept here, so asset "0" lives only while the queue holds it.
    if (i == 0) first = a;
    queue.Touch(std::to_string(i), a);
  }
  EXPECT_EQ(queue.Size(), 22u);
  EXPECT_FALSE(first.expired());
  // Touching "0" again makes it the newest, so "1" is the one to go.
  queue.Touch("0", first.lock());
  log.lines.clear();
  queue.Touch("new", std::make_shared<Named>("new"));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"[new] Not in queue yet", "Queue full, popping"}));
  EXPECT_EQ(queue.Size(), 22u);
  EXPECT_TRUE(queue.Contains("0"));
  EXPECT_FALSE(queue.Contains("1"));
  // "0" survived the pop because touching it again moved it behind "1".
  EXPECT_FALSE(first.expired());
}

TEST(BestImageRef, RemembersWhichVariantExistsAndKeepsLaterRequestsAlive) {
  std::set<std::string> files = {"masked", "masked.mask", "plain"};
  std::vector<std::string> calls;
  TBestImageRef best(
      [&](const std::string& name, const std::string& mask) -> std::shared_ptr<TAsset> {
        calls.push_back("merged " + name + " " + mask);
        std::string base = name.substr(0, name.find('?'));
        return files.count(base) && files.count(mask) ? std::make_shared<Named>(name) : nullptr;
      },
      [&](const std::string& name) -> std::shared_ptr<TAsset> {
        calls.push_back("plain " + name);
        return files.count(name.substr(0, name.find('?'))) ? std::make_shared<Named>(name) : nullptr;
      });
  ASSERT_TRUE(best.Get("masked", "?simple"));
  ASSERT_TRUE(best.Get("plain", ""));
  EXPECT_FALSE(best.Get("none", ""));
  // The first, probing requests are not held in Recent.
  EXPECT_EQ(best.Recent().Size(), 0u);
  // The mask name is the base name plus ".mask", without the options. "plain" falls back to the
  // plain loader because "plain.mask" is absent.
  EXPECT_EQ(calls, (std::vector<std::string>{"merged masked?simple masked.mask", "merged plain plain.mask", "plain plain",
                                             "merged none none.mask", "plain none"}));
  calls.clear();
  // Later requests load only the remembered variant, with their own options.
  auto again = best.Get("masked", "?slow");
  ASSERT_TRUE(again);
  EXPECT_EQ(static_cast<Named&>(*again).name, "masked?slow");
  EXPECT_TRUE(best.Get("plain", "?simple"));
  files.insert("none");  // appears later: still remembered as missing
  // "none" is remembered as missing, so no loader is called, as the calls compared next show.
  EXPECT_FALSE(best.Get("none", ""));
  EXPECT_EQ(calls, (std::vector<std::string>{"merged masked?slow masked.mask", "plain plain?simple"}));
  EXPECT_TRUE(best.Recent().Contains("masked?slow"));
  EXPECT_TRUE(best.Recent().Contains("plain?simple"));
}

TEST(BestAnimatedRef, TriesTheSameNamedSheetFirstThenTheDescription) {
  std::vector<std::string> calls;
  TBestAnimatedRef best([&](const std::string& base, const std::string& sheet,
                            const std::string& mask) -> std::shared_ptr<TAsset> {
    calls.push_back(base + "|" + sheet + "|" + mask);
    // This base fails whenever a sheet is named, which forces the fallback to an empty sheet and
    // mask.
    if (base == "actors/own" && !sheet.empty()) return nullptr;
    return std::make_shared<Named>(base);
  });
  EXPECT_TRUE(best.Get("actors/walk.xml"));
  EXPECT_TRUE(best.Get("actors/own"));
  // ".xml" is dropped and the same name serves as both base and sheet.
  EXPECT_EQ(calls, (std::vector<std::string>{"actors/walk|actors/walk|actors/walk.mask",
                                             "actors/own|actors/own|actors/own.mask", "actors/own||"}));
  EXPECT_TRUE(best.Recent().Contains("actors/walk"));
  EXPECT_TRUE(best.Recent().Contains("actors/own"));
}

}  // namespace
