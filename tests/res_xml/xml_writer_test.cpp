/*
 * Checks the XML text helpers and the node writer: escaping and unescaping of named and numeric
 * references, token splitting from a character source, the exact indented text a node tree writes,
 * and that parsing written text restores attributes, text bytes and nesting. The tokenizer reads
 * from a TGetCharString over a buffer. Trees are built with AddChild, AddText and the attribute
 * setters, written with ToString and read back with ParseString. The parsed document sits as a
 * child of the node that parsed it.
 */
#include <gtest/gtest.h>

#include <string>

#include "res/xml/xml_char_source.h"
#include "res/xml/xml_escape.h"
#include "res/xml/xml_node.h"
#include "res/xml/xml_tokenizer.h"

namespace {

// The five markup characters become named entities and tab and newline become numeric references.
// Each byte from 0x80 up becomes its own decimal reference, so 0xC3 gives &#195;. A NUL byte gives
// &#0;, while 0x7F passes through unchanged.
TEST(XmlEscape, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text", "plain text"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"line\nbreak\ttab", "line&#10;break&#9;tab"},
      {"caf\xC3\xA9", "caf&#195;&#169;"},
      {"\x7f", "\x7f"},
      {std::string("\0", 1), "&#0;"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlEscape(c.in), c.out) << c.in;
}

// Each case starts the flag at the opposite of its expected value, so a call that never sets the
// flag fails. A numeric reference keeps only its low eight bits: 321 = 256 + 65 and -191 + 256 =
// 65 both give 'A'. An unknown name, or a reference with no closing ';', stays as written.
// '&amp;lt;' is unescaped only once, giving '&lt;'.
TEST(XmlUnescape, ReplacementsAndStartsEscapedFlag) {
  struct Case {
    std::string in, out;
    bool startsEscaped;
  } cases[] = {
      {"&lt;b", "<b", true},
      {"b&lt;", "b<", false},
      {"&#65;x", "Ax", true},
      {"&#65 rest;x", "Ax", true},  // everything up to the later ';' is the number
      {"&#65", "&#65", false},
      {"&#-191;", "A", true},       // low eight bits, like atoi
      {"&#321;", "A", true},
      {"&#99999999999999999999;", "\xFF", true},  // huge numbers wrap, no overflow
      {"&bogus;", "&bogus;", false},
      {"&", "&", false},
      {"&amp;lt;", "&lt;", true},
      {"&quot;&apos;", "\"'", true},
  };
  for (Case& c : cases) {
    std::string token = c.in;
    bool escaped = !c.startsEscaped;
    XmlUnescape(token, escaped);
    EXPECT_EQ(token, c.out) << c.in;
    EXPECT_EQ(escaped, c.startsEscaped) << c.in;
  }
}

// A quoted string becomes one token without its quotes and with quoted set, so the empty pair ""
// gives an empty token that still counts. End of input shows only as an empty, unquoted token,
// which is why the loop stops on that pair of conditions.
TEST(XmlTokenizer, SplitsNamesBeforeSlashCloseAndDelimiters) {
  const std::string text = "<a/> x=\"q r\" name/> \"\" y";
  TGetCharString source(text.data(), text.size());
  std::vector<std::string> tokens;
  std::vector<bool> quotedFlags;
  for (;;) {
    bool quoted, escaped;
    int length;
    std::string token = NextToken(source, quoted, escaped, length);
    EXPECT_EQ(length, static_cast<int>(token.size()));
    if (length == 0 && !quoted) break;
    tokens.push_back(token);
    quotedFlags.push_back(quoted);
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"<", "a", "/", ">", "x", "=", "q r", "name", "/", ">", "", "y"}));
  EXPECT_TRUE(quotedFlags[6]);
  EXPECT_TRUE(quotedFlags[10]);
  EXPECT_FALSE(quotedFlags[4]);
}

// The first case writes an attribute on its own line, indented four spaces, with a numeric value
// quoted. In the second case an attribute added with quoted false is written bare (bare=v). Text
// is written at its node's indent, while child tags go four spaces deeper per level.
TEST(XmlWriter, ExactIndentedForm) {
  TXmlNode settings("Settings");
  settings.SetAttribute("LowMemoryVideo", 1);
  EXPECT_EQ(settings.ToString(), "<Settings\n    LowMemoryVideo=\"1\">\n</Settings>\n");

  TXmlNode root("root");
  root.AddAttribute("bare", "v", false);
  TXmlNode* child = root.AddChild("child");
  child->AddText("a<b", 3);
  child->AddChild("leaf");
  EXPECT_EQ(root.ToString(),
            "<root\n    bare=v>\n"
            "    <child>\n"
            "    a&lt;b\n"
            "        <leaf>\n"
            "        </leaf>\n"
            "    </child>\n"
            "</root>\n");
}

// The round trip must survive quotes, ampersands, angle brackets, an apostrophe, a newline and
// high bytes. Writing the reparsed node gives identical text, so neither the indentation
// whitespace nor the escapes pile up.
TEST(XmlWriter, RoundTripKeepsBytesAttributesAndStructure) {
  TXmlNode doc("doc");
  TXmlNode* item = doc.AddChild("item");
  item->SetAttribute("name", "caf\xC3\xA9 \"& co\"");
  const std::string text = "n\xC3\xA9 <x> & 'y'\nz";
  item->AddText(text.data(), static_cast<int>(text.size()));
  std::string written = doc.ToString();
  EXPECT_NE(written.find("n&#195;&#169;"), std::string::npos);

  TXmlNode back;
  back.ParseString(written.c_str());
  TXmlNode* doc2 = back.FindChild("doc");
  ASSERT_NE(doc2, nullptr);
  TXmlNode* item2 = doc2->FindChild("item");
  ASSERT_NE(item2, nullptr);
  EXPECT_EQ(item2->GetAttribute("name"), "caf\xC3\xA9 \"& co\"");
  EXPECT_EQ(item2->GetText(), text);
  // Writing the re-read tree gives the same text again.
  EXPECT_EQ(doc2->ToString(), written);
}

// SetAttribute replaces only the first attribute with a matching name and marks it quoted. The
// duplicate at index 1 keeps "second", and an integer is written in decimal with its sign.
TEST(XmlWriter, SetAttributeReplacesFirstAndQuotes) {
  TXmlNode node("n");
  node.AddAttribute("k", "old", false);
  node.AddAttribute("k", "second", false);
  node.SetAttribute("k", "new");
  node.SetAttribute("other", -5);
  bool quoted = false;
  EXPECT_EQ(node.GetAttribute("k", &quoted), "new");
  EXPECT_TRUE(quoted);
  EXPECT_EQ(node.Attributes()[1].value, "second");
  EXPECT_EQ(node.GetAttribute("other"), "-5");
}

// The hint starts at 4096 and a small write leaves it there. Once the written text is longer, the
// hint becomes its size plus one.
TEST(XmlWriter, OutputHintRemembersLargestOutput) {
  TXmlNode doc("doc");
  EXPECT_EQ(doc.OutputHint(), 4096);
  doc.ToString();
  EXPECT_EQ(doc.OutputHint(), 4096);
  std::string big(5000, 'x');
  doc.AddText(big.data(), static_cast<int>(big.size()));
  size_t size = doc.ToString().size();
  EXPECT_EQ(doc.OutputHint(), static_cast<int>(size) + 1);
}

}  // namespace
