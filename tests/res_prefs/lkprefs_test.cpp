// Runs the lkprefs tool as content authors and testers do.
#include <cstdlib>

#include "tests/res_prefs/prefs_fixture.h"

namespace {

// Runs the built lkprefs tool through the shell inside the fixture's user folder. Its stdout,
// stderr and exit status are written to files there and then read back. The tests write a store
// file, dump it to a text listing, make a new file from that listing and verify both files. They
// also cover the --key option and the "file: offset N: cause" messages for damaged files and bad
// listings. The exit codes are 1 for damaged input and 2 for a wrong command line.
class Lkprefs : public PrefsFixture {
 protected:
  // Runs lkprefs with `args` in the data folder; the exit status, output in
  // `out_` and `err_`.
  int Run(const std::string& args) {
    // The folder is quoted in single quotes, so its path must not contain one. The tool's exit
    // status is saved by "echo $?", which means the shell as a whole normally succeeds.
    std::string cmd = "cd '" + UserFile("") + "' && " + LK_BIN_DIR + "/lkprefs " + args +
                      " > out.txt 2> err.txt; echo $? > status.txt";
    // A nonzero result here means the shell itself failed, not lkprefs. That case is reported as
    // -1.
    if (std::system(cmd.c_str()) != 0) return -1;
    out_ = Slurp("out.txt");
    err_ = Slurp("err.txt");
    std::string status = Slurp("status.txt");
    // A missing or empty status file also gives -1, which no expected exit code uses.
    return status.empty() ? -1 : std::atoi(status.c_str());
  }
  std::string out_, err_;
};

TEST_F(Lkprefs, DumpThenMakeGivesTheSameBytes) {
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  {
    TPrefs prefs(true);
    // User -1, the global section, is listed as USER 0. Profile n is listed as USER n+1.
    prefs.WriteInt("curuser", 0, -1, false);
    prefs.WriteString("name", "Ida \"the\" \\great\\\n", 0, false);
    prefs.WriteString("\xC3\xA9t\xC3\xA9", "\xE2\x98\x83", 0, false);
    // Writing to profile 2 also creates profile 1. Profile 1 holds no pairs but is still listed as
    // USER 2.
    prefs.WriteBytes("I:S0:I0:B[BAG_INV]overtext_color", binary.data(), binary.size(), 2, false);  // 1 stays empty
    prefs.WriteBytes("nul", "a\0b\0", 4, 2, false);
    prefs.WriteBytes("empty", nullptr, 0, 2, false);
    prefs.WriteString("", "", 2, false);
  }
  // The game's default key is lkprefs's default.
  ASSERT_EQ(Run("dump prefs.dat"), 0) << err_;
  std::string listing = out_;
  Put("listing.txt", listing);
  // A value that is text followed by one closing NUL is shown quoted, with the NUL dropped and
  // quotes, backslashes and newlines escaped. Other values, including empty ones and values with
  // inner NULs, are shown as hex inside <>.
  for (const char* line : {"USER 0\nKVPR \"curuser\" \"0\"\nUSER 1\nKVPR \"name\" \"Ida \\\"the\\\" \\\\great\\\\\\n\"\n",
                           "USER 2\nUSER 3\n", "KVPR \"empty\" <>\n", "KVPR \"nul\" <61006200>\n",
                           "KVPR \"\" \"\"\n", "KVPR \"\xC3\xA9t\xC3\xA9\" \"\xE2\x98\x83\"\n",
                           "KVPR \"I:S0:I0:B[BAG_INV]overtext_color\" <000102"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\nin\n" << listing;
  ASSERT_EQ(Run("make copy.dat listing.txt"), 0) << err_;
  // The copy is byte-identical, so make writes the records in the same order and encrypts the same
  // way the store does.
  EXPECT_EQ(Slurp("copy.dat"), Slurp("prefs.dat"));
  ASSERT_EQ(Run("verify copy.dat"), 0) << err_;
  // Sections USER 0 to USER 3 make 4 section records. The seven pairs are curuser, name, the
  // accented key, the colour blob, nul, empty and the empty key.
  EXPECT_NE(out_.find("copy.dat: OK, 4 section records, 7 pairs"), std::string::npos) << out_;

  // Another key reads the file as damaged at its first pair, and makes a
  // file that only that key reads.
  EXPECT_EQ(Run("--key AnotherKey12 verify prefs.dat"), 1);
  // Offset 10 is the first pair, right after the 10-byte record for section 0, where the wrong key
  // first shows as bad padding.
  EXPECT_NE(err_.find("prefs.dat: offset 10: bad padding"), std::string::npos) << err_;
  ASSERT_EQ(Run("make other.dat listing.txt --key AnotherKey12"), 0) << err_;
  EXPECT_EQ(Run("--key AnotherKey12 verify other.dat"), 0) << err_;
  EXPECT_EQ(Run("verify other.dat"), 1);
}

TEST_F(Lkprefs, DamageAndBadListingsExitNonZeroNamingWhereAndWhy) {
  std::string good = Section(0) + Pair("a", "1") + Section(1) + Pair("b", "2");
  // `second` is the offset of the last pair's record.
  size_t second = good.size() - Pair("b", "2").size();
  struct FileCase {
    std::string bytes;
    std::string message;
  } files[] = {
      {good.substr(0, good.size() - 1), ": offset " + std::to_string(second) + ": record body cut off"},
      {good + std::string("JUNK\1\0\0\0x", 9), ": offset " + std::to_string(good.size()) + ": unknown record tag \"JUNK\""},
      {Section(1025), ": offset 0: section index 1025 out of range"},
      {"<>old", ": offset 0: older XML form, not read"},
  };
  for (const FileCase& c : files) {
    Put("bad.dat", c.bytes);
    EXPECT_EQ(Run("verify bad.dat"), 1);
    EXPECT_NE(err_.find("lkprefs: bad.dat" + c.message), std::string::npos) << err_;
    // dump shows the good records before the failure (the pairs' values
    // here have no NUL, so they show as hex).
    EXPECT_EQ(Run("dump bad.dat"), 1);
    // Only the truncated file is checked for partial output: both sections and pair "a" must be
    // dumped before the failure.
    if (c.bytes == good.substr(0, good.size() - 1))
      EXPECT_NE(out_.find("USER 0\nKVPR \"a\" <31>\nUSER 1\n"), std::string::npos) << out_;
  }
  EXPECT_EQ(Run("verify missing.dat"), 1);
  // A file that cannot be opened fails with exit code 1, the same as damage.
  EXPECT_NE(err_.find("missing.dat: cannot be read"), std::string::npos) << err_;

  // Listing errors name the listing file and the 1-based line number; comment and blank lines are
  // counted too.
  const std::pair<const char*, const char*> listings[] = {
      {"USER 0\nKVPR \"a\" \"unterminated\n", "l.txt:2: a quoted text without its closing quote"},
      {"# fine\n\nUSER 1025\n", "l.txt:3: section index must be 0 to 1024"},
      {"KVPR \"a\" <0g>\n", "l.txt:1: bad hex byte"},
      {"KVPR a \"b\"\n", "l.txt:1: a value must be quoted or in <>"},
      {"KVPR \"a\\x00b\" \"c\"\n", "l.txt:1: key holds a NUL"},
      {"USER 0 extra\n", "l.txt:1: unexpected text after the record"},
      {"PAIR \"a\" \"b\"\n", "l.txt:1: unknown record \"PAIR\""},
  };
  for (const auto& [text, message] : listings) {
    Put("l.txt", text);
    EXPECT_EQ(Run("make out.dat l.txt"), 1) << text;
    EXPECT_NE(err_.find(message), std::string::npos) << err_;
    // A failed make must leave no output file behind.
    EXPECT_FALSE(Exists("out.dat"));
  }
  // A command with no file, or --key with no value after it, is a wrong command line and exits
  // with 2.
  EXPECT_EQ(Run("dump"), 2);
  EXPECT_EQ(Run("verify a.dat --key"), 2);
}

}  // namespace
