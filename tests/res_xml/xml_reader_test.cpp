/*
 * Tests the XML reader behind TXmlNode::ParseString and ParseCompressed. It builds a tree of nodes
 * that have names, attributes and one joined text per element, and it copes with truncated,
 * malformed and very deep input. Elements are created and end tags reported through the virtual
 * NewChild and OnEndTag, as RecordingNode shows. Compressed input starts with a ZXML header, and
 * ParseString detects it as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "res/xml/xml_char_source.h"
#include "res/xml/xml_node.h"
#include "res/xml/zxml.h"

namespace {

// Parses from a heap block of exactly the text's size (no terminating NUL),
// so that AddressSanitizer sees any read past the input.
std::unique_ptr<TXmlNode> Parse(const std::string& text) {
  auto doc = std::make_unique<TXmlNode>();
  std::vector<char> block(text.begin(), text.end());
  doc->ParseString(block.data(), block.size());
  return doc;
}

TEST(XmlReader, NestedElementTextIsTrimmed) {
  auto doc = Parse("<settings><vsync> 1 </vsync></settings>");
  ASSERT_EQ(doc->ChildCount(), 1u);
  TXmlNode* settings = doc->FindChild("settings");
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->ChildCount(), 1u);
  EXPECT_EQ(settings->Child(0)->Name(), "vsync");
  EXPECT_EQ(settings->Child(0)->GetText(), "1");
  // Text belongs to the innermost element, so settings itself has none.
  EXPECT_EQ(settings->GetText(), "");
}

// Runs of whitespace become one space, double quotes are dropped, and '=' gets a space on each
// side. Named or numeric entities are decoded only when they are known and end in ';'.
TEST(XmlReader, TextRules) {
  struct Case {
    const char* content;
    const char* text;
  } cases[] = {
      {"Hello    big\n  world", "Hello big world"},
      {"say \"hi there\" now", "say hi there now"},
      {"a=b", "a = b"},
      {"x > y", "x > y"},
      {"&lt;b&gt;", "<b>"},
      {"&#65;&#66;", "AB"},
      {"&#x41;", "A"},
      {"&nbsp; &amp &#65", "&nbsp; &amp &#65"},
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&apos;q&quot;", "'q\""},
      // An empty quoted word is no end of input: the element goes on.
      {"say \"\" then", "say then"},
  };
  for (const Case& c : cases) {
    // The trailing <after/> checks that the reader carries on normally after each text.
    auto doc = Parse(std::string("<t>") + c.content + "</t><after/>");
    TXmlNode* t = doc->FindChild("t");
    ASSERT_NE(t, nullptr) << c.content;
    EXPECT_EQ(t->GetText(), c.text) << c.content;
    EXPECT_EQ(t->ChildCount(), 0u) << c.content;
    EXPECT_NE(doc->FindChild("after"), nullptr) << c.content;
  }
}

TEST(XmlReader, TextAroundChildrenJoinsIntoOneText) {
  auto doc = Parse("<a> one <b>inner</b> two <c/> three </a>");
  TXmlNode* a = doc->FindChild("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetText(), "one two three");
  // TextLength counts the joined text: 3 + 1 + 3 + 1 + 5 = 13 characters.
  EXPECT_EQ(a->TextLength(), 13);
  EXPECT_EQ(a->FindChild("b")->GetText(), "inner");
}

TEST(XmlReader, AttributesQuotedUnquotedAndSingleQuotes) {
  auto doc = Parse("<a x=1 y=\"two words\" z='3'/>tail");
  TXmlNode* a = doc->FindChild("a");
  ASSERT_NE(a, nullptr);
  bool quoted = true;
  EXPECT_EQ(a->GetAttribute("x", &quoted), "1");
  EXPECT_FALSE(quoted);
  EXPECT_EQ(a->GetAttribute("y", &quoted), "two words");
  EXPECT_TRUE(quoted);
  // Single quotes do not quote a value: it keeps them and counts as unquoted.
  EXPECT_EQ(a->GetAttribute("z", &quoted), "'3'");
  EXPECT_FALSE(quoted);
  EXPECT_EQ(a->ChildCount(), 0u);
  EXPECT_EQ(a->GetText(), "");
  // Self-closed: the text after it belongs to the document node.
  EXPECT_EQ(doc->GetText(), "tail");
  EXPECT_EQ(a->GetAttribute("missing"), "");
}

TEST(XmlReader, SelfClosingFormsMakeChildlessElements) {
  for (const char* text : {"<r><a/><b/></r>", "<r><a /><b /></r>", "<r><a k=\"v\"/><b k=v /></r>"}) {
    auto doc = Parse(text);
    TXmlNode* r = doc->FindChild("r");
    ASSERT_NE(r, nullptr) << text;
    ASSERT_EQ(r->ChildCount(), 2u) << text;
    EXPECT_EQ(r->Child(0)->Name(), "a") << text;
    EXPECT_EQ(r->Child(0)->ChildCount(), 0u) << text;
    EXPECT_EQ(r->Child(1)->Name(), "b") << text;
  }
}

TEST(XmlReader, LoneNameDroppedDuplicatesKeptFirstWins) {
  // An attribute name with no value is dropped. A repeated name is kept twice, in order, and
  // GetAttribute returns the first.
  auto doc = Parse("<a x><b/></a><c x=1 x=2/>");
  TXmlNode* a = doc->FindChild("a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->Attributes().empty());
  EXPECT_NE(a->FindChild("b"), nullptr);
  TXmlNode* c = doc->FindChild("c");
  ASSERT_EQ(c->Attributes().size(), 2u);
  EXPECT_EQ(c->GetAttribute("x"), "1");
  std::string name, value;
  c->ResetAttributes();
  // NextAttribute walks from a cursor that ResetAttributes rewinds, and returns false past the
  // last attribute.
  ASSERT_TRUE(c->NextAttribute(name, value));
  ASSERT_TRUE(c->NextAttribute(name, value));
  EXPECT_EQ(name + "=" + value, "x=2");
  EXPECT_FALSE(c->NextAttribute(name, value));
}

TEST(XmlReader, EndTagClosesInnermostWhateverItsName) {
  // </c> closes b, the innermost open element, so "text" goes to a.
  auto doc = Parse("<a><b></c>text</a>");
  TXmlNode* a = doc->FindChild("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetText(), "text");
  EXPECT_EQ(a->FindChild("b")->GetText(), "");
}

TEST(XmlReader, TopLevelEndTagEndsTheLoad) {
  // An end tag with no element open stops the load, so <b/> is never read.
  auto doc = Parse("<a/></x><b/>");
  EXPECT_EQ(doc->ChildCount(), 1u);
  EXPECT_EQ(doc->FindChild("b"), nullptr);
}

TEST(XmlReader, EscapedLessThanIsTextNotATag) {
  // Entities are decoded as text after the tags are found, so they never open an element.
  auto doc = Parse("<t>&lt;b&gt; &#60;c</t>");
  TXmlNode* t = doc->FindChild("t");
  EXPECT_EQ(t->GetText(), "<b> <c");
  EXPECT_EQ(t->ChildCount(), 0u);
}

TEST(XmlReader, DeclarationDoctypeAndCommentsAreContentFreeChildren) {
  auto doc = Parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE settings>\n"
      "<!-- tuned key=value -->\n"
      "<settings><!--off--><vsync>1</vsync></settings>");
  // The declaration, the doctype and each comment become childless children named by their first
  // word. Words inside them that look like name=value become attributes.
  ASSERT_EQ(doc->ChildCount(), 4u);
  EXPECT_EQ(doc->Child(0)->Name(), "?xml");
  EXPECT_EQ(doc->Child(0)->GetAttribute("version"), "1.0");
  EXPECT_EQ(doc->Child(1)->Name(), "!DOCTYPE");
  EXPECT_EQ(doc->Child(2)->Name(), "!--");
  EXPECT_EQ(doc->Child(2)->GetAttribute("key"), "value");
  TXmlNode* settings = doc->FindChild("settings");
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->ChildCount(), 2u);
  // With no space after "<!--", the whole tag body becomes the name.
  EXPECT_EQ(settings->Child(0)->Name(), "!--off--");
  EXPECT_EQ(settings->FindChild("vsync")->GetText(), "1");
}

TEST(XmlReader, TruncatedInputKeepsWhatWasBuilt) {
  auto doc = Parse("<root><item a=\"1\" b=\"2");
  TXmlNode* root = doc->FindChild("root");
  ASSERT_NE(root, nullptr);
  TXmlNode* item = root->FindChild("item");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetAttribute("a"), "1");
  // The value that ran into the end of input still completes its attribute.
  EXPECT_EQ(item->GetAttribute("b"), "2");

  // A name followed by '=' and then the end of input gives no attribute.
  auto cut = Parse("<root><item a=");
  ASSERT_NE(cut->FindChild("root"), nullptr);
  EXPECT_TRUE(cut->FindChild("root")->FindChild("item")->Attributes().empty());
}

TEST(XmlReader, TruncatedUtf8SequenceAtEndIsNotReadTwice) {
  // An incomplete multi-byte sequence at the end is copied once, whether or not it sits inside an
  // open quote.
  auto doc = Parse("<t>ab \xE2");
  EXPECT_EQ(doc->FindChild("t")->GetText(), "ab \xE2");
  auto quoted = Parse("<t>\"x\xF0\x9F");
  EXPECT_EQ(quoted->FindChild("t")->GetText(), "x\xF0\x9F");
}

TEST(XmlReader, VeryDeepNestingNeitherOverflowsNorLoses) {
  // The reader must not recurse once per level: all 50000 nested elements appear, and the
  // innermost holds the text.
  const int depth = 50000;  // far deeper than a recursive reader survives
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<n>";
  text += "leaf";
  auto doc = Parse(text);
  TXmlNode* node = doc.get();
  int levels = 0;
  while (node->ChildCount() == 1) {
    node = node->Child(0);
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  EXPECT_EQ(node->GetText(), "leaf");
}

TEST(XmlReader, LoadingIntoANodeWithContentAdds) {
  TXmlNode doc;
  // A second parse adds to the existing children instead of replacing them.
  doc.ParseString("<a/>");
  doc.ParseString("<b/>");
  ASSERT_EQ(doc.ChildCount(), 2u);
  EXPECT_EQ(doc.Child(1)->Name(), "b");
}

TEST(XmlReader, NextChildStopsUntilReset) {
  auto doc = Parse("<a/><b/>");
  std::string name;
  TXmlNode* node = nullptr;
  // NextChild walks the children from a cursor kept in the node. Once the children run out it
  // keeps returning false until ResetChildren.
  std::vector<std::string> seen;
  while (doc->NextChild(name, node)) seen.push_back(name);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(doc->NextChild(name, node));
  doc->ResetChildren();
  ASSERT_TRUE(doc->NextChild(name, node));
  EXPECT_EQ(node, doc->Child(0));
}

// The reader creates elements and reports tags through the virtual slots.
class RecordingNode : public TXmlNode {
 public:
  RecordingNode(std::string name, std::vector<std::string>* log) : TXmlNode(std::move(name)), log_(log) {}
  // The reader asks the current element for each new child. This override keeps ownership of what
  // it returns in owned_.
  TXmlNode* NewChild(const std::string& name) override {
    log_->push_back(Name() + " new " + name);
    owned_.push_back(std::make_unique<RecordingNode>(name, log_));
    return owned_.back().get();
  }
  void OnEndTag(const std::string& token) override { log_->push_back(Name() + " end " + token); }

 private:
  std::vector<std::string>* log_;
  std::vector<std::unique_ptr<RecordingNode>> owned_;
};

TEST(XmlReader, ReaderGoesThroughVirtualSlots) {
  std::vector<std::string> log;
  RecordingNode doc("doc", &log);
  doc.ParseString("<?xml v=1?><a><b/></a>");
  // Per the expected log, a declaration or self-closed element is reported to its parent with the
  // token ">", while </a> is reported to a itself as "/a".
  EXPECT_EQ(log, (std::vector<std::string>{"doc new ?xml", "doc end >", "doc new a", "a new b", "a end >",
                                           "a end /a"}));
}

TEST(XmlReader, ZxmlLoadsTheSameTreeAsPlainText) {
  const std::string text = "<?xml version=\"1.0\"?><root a=\"1\"><c>x &amp; y</c><d/></root>";
  TXmlNode plain, packed;
  plain.ParseString(text.c_str());
  std::string blob = CompressZxml(text);
  // The blob must be longer than its 12-byte header.
  ASSERT_GT(blob.size(), 12u);
  packed.ParseCompressed(blob.data(), blob.size());
  EXPECT_EQ(packed.ToString(), plain.ToString());
  TXmlNode viaString, viaUnsized;
  // ParseString also recognises the header, with or without a size.
  viaString.ParseString(blob.data(), blob.size());
  viaUnsized.ParseString(blob.data());
  EXPECT_EQ(viaString.ToString(), plain.ToString());
  EXPECT_EQ(viaUnsized.ToString(), plain.ToString());
}

TEST(XmlReader, DamagedZxmlStaysInsideItsBuffer) {
  const std::string text = "<root><c>one</c><d>two</d></root>";
  std::string blob = CompressZxml(text);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut stream", blob.substr(0, blob.size() - 6)},
      {"header only", blob.substr(0, 12)},
      {"short header", blob.substr(0, 7)},
      {"huge claimed sizes", "ZXML\xff\xff\xff\x7f\xff\xff\xff\x7f" + blob.substr(12)},
      {"garbage stream", std::string("ZXML\x08\0\0\0\x40\0\0\0", 12) + "notzlib!"},
  };
  // Each damaged form loads at most the one root element without reading outside the block.
  for (Case& c : cases) {
    std::vector<char> block(c.bytes.begin(), c.bytes.end());
    TXmlNode doc;
    doc.ParseString(block.data(), block.size());
    EXPECT_LE(doc.ChildCount(), 1u) << c.what;
  }
  // An understated uncompressed length yields the part that fits.
  std::string small = blob;
  // Bytes 8 to 11 hold the uncompressed length, least significant first. A length of 10 keeps the
  // ten characters "<root><c>o", so root ends with one child.
  small[8] = 10;
  small[9] = small[10] = small[11] = 0;
  TXmlNode doc;
  doc.ParseString(small.data(), small.size());
  ASSERT_NE(doc.FindChild("root"), nullptr);
  EXPECT_EQ(doc.FindChild("root")->ChildCount(), 1u);  // "<root><c>o"
}

}  // namespace
