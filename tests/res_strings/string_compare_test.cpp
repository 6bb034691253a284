/*
 * Checks how the engine orders strings: plain unsigned byte order while no collation library is
 * loaded, and the library's own order once UseCollationLibrary loads one. TStringTable keys follow
 * whichever order is active, and UseByteOrderCollation goes back to byte order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "res/strings/string_compare.h"
#include "res/strings/string_table.h"

namespace {

TEST(StringCompare, ByteOrderIsUnsigned) {
  // The test binary's folder holds no locale library.
  ASSERT_FALSE(HasCollationLibrary());
  EXPECT_LT(CompareEngineStrings("a", "b"), 0);
  EXPECT_LT(CompareEngineStrings("Z", "a"), 0);
  EXPECT_LT(CompareEngineStrings("z", "\xC3\xA9"), 0);  // 0xC3 sorts after ASCII
  EXPECT_LT(CompareEngineStrings("ab", "abc"), 0);
  // A null pointer compares like the empty string, so it sorts below any non-empty string.
  EXPECT_EQ(CompareEngineStrings(nullptr, ""), 0);
  EXPECT_GT(CompareEngineStrings("x", nullptr), 0);
  EXPECT_EQ(CompareEngineStrings(std::string("same"), std::string("same")), 0);
}

TEST(StringCompare, CollationLibraryOrdersEveryMap) {
  // A failed load leaves byte order in force.
  EXPECT_FALSE(UseCollationLibrary("/nonexistent/libqmlocale.so"));
  EXPECT_FALSE(HasCollationLibrary());

  ASSERT_TRUE(UseCollationLibrary(TEST_COLLATION_LIBRARY));
  EXPECT_TRUE(HasCollationLibrary());
  EXPECT_EQ(CompareEngineStrings("Label", "label"), 0);
  EXPECT_LT(CompareEngineStrings("apple", "Banana"), 0);
  {
    TStringTable table;
    table.Set("Title", "first");
    table.Set("title", "second");  // the same key under this collation
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.LookupWithParams("TITLE"), "second");
  }
  UseByteOrderCollation();
  EXPECT_FALSE(HasCollationLibrary());
  EXPECT_GT(CompareEngineStrings("apple", "Banana"), 0);
}

}  // namespace
