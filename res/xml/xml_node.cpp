/*
 * Builds TXmlNode trees from text and writes them back. Every load ends in ParseContent, which
 * pulls tokens from NextToken and keeps a heap stack of open elements. On a "<" token it hands
 * over to ReadTag on the innermost element, which creates children through NewChild and reports
 * end tags. File and string loads first look for a "ZXML" header and inflate it to text.
 * Destruction and ToString use explicit stacks rather than recursion. NextChild and NextAttribute
 * advance stored cursors that only ResetChildren and ResetAttributes rewind.
 */
#include "res/xml/xml_node.h"

#include <cstdint>
#include <cstring>

#include "res/xml/xml_char_source.h"
#include "res/file.h"
#include "res/xml/xml_escape.h"
#include "res/xml/xml_file_source.h"
#include "res/xml/xml_tokenizer.h"
#include "res/xml/zxml.h"

namespace {

bool StartsUnescaped(const std::string& token, bool startsEscaped, char c) {
  // A character that came from an entity is text, not markup: "&lt;" gives the token "<" but opens
  // no tag.
  return !token.empty() && token[0] == c && !startsEscaped;
}

}  // namespace

TXmlNode::~TXmlNode() {
  // Flatten the subtree so that destroying a very deep document cannot
  // exhaust the stack: every node is destroyed after its children were moved
  // out of it.
  std::vector<std::unique_ptr<TXmlNode>> pending = std::move(children_);
  while (!pending.empty()) {
    std::unique_ptr<TXmlNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) pending.push_back(std::move(child));
    node->children_.clear();
  }
}

TXmlNode* TXmlNode::NewChild(const std::string& name) { return AddChild(name); }

void TXmlNode::OnEndTag(const std::string&) {}

void TXmlNode::AddText(const char* text, int length) {
  // ParseContent adds one token at a time, so "a   b\n c" is stored as "a b c".
  if (!text_.empty()) text_ += ' ';
  if (length > 0) text_.append(text, static_cast<size_t>(length));
}

void TXmlNode::AddAttribute(const std::string& name, const std::string& value, bool quoted) {
  attributes_.push_back(TXmlAttribute{name, value, quoted});
}

TXmlNode* TXmlNode::AddChild(const std::string& name) {
  children_.push_back(std::make_unique<TXmlNode>(name));
  return children_.back().get();
}

TXmlNode* TXmlNode::FindChild(const std::string& name) const {
  for (const auto& child : children_)
    if (child->name_ == name) return child.get();
  return nullptr;
}

bool TXmlNode::NextChild(std::string& name, TXmlNode*& node) {
  if (childCursor_ >= children_.size()) return false;
  // The cursor is not moved by loading. Children added during iteration are reached later in the
  // same pass.
  node = children_[childCursor_++].get();
  name = node->name_;
  return true;
}

std::string TXmlNode::GetAttribute(const std::string& name, bool* quoted) const {
  for (const TXmlAttribute& a : attributes_) {
    if (a.name == name) {
      if (quoted) *quoted = a.quoted;
      return a.value;
    }
  }
  return std::string();
}

// Replaces the first match only and forces quoted, so the writer puts quotes around the value.
void TXmlNode::SetAttribute(const std::string& name, const std::string& value) {
  for (TXmlAttribute& a : attributes_) {
    if (a.name == name) {
      a.value = value;
      a.quoted = true;
      return;
    }
  }
  attributes_.push_back(TXmlAttribute{name, value, true});
}

void TXmlNode::SetAttribute(const std::string& name, int value) { SetAttribute(name, std::to_string(value)); }

bool TXmlNode::NextAttribute(std::string& name, std::string& value) {
  if (attributeCursor_ >= attributes_.size()) return false;
  const TXmlAttribute& a = attributes_[attributeCursor_++];
  name = a.name;
  value = a.value;
  return true;
}

// ---------------------------------------------------------------- reading

TXmlNode* TXmlNode::ReadTag(TGetChar& source, bool& endTag) {
  int state = 0;  // 0 tag name, 1 attribute names, 2 attribute value
  std::string pending;
  TXmlNode* result = nullptr;
  bool contentFree = false;
  for (;;) {
    bool quoted, escaped;
    int length;
    std::string token = NextToken(source, quoted, escaped, length);
    // An empty quoted value (k="") has length 0 but is not the end of input. State 2 lets it
    // through to be stored as an empty value.
    if (length == 0 && !(state == 2 && quoted)) return result;  // input ended inside the tag
    if (StartsUnescaped(token, escaped, '>')) {
      // Trace "<br/>": the tokens are "br", then "/" (kept in pending), then ">". The element is
      // created but not opened, and OnEndTag(">") goes to this node. "<?xml ... ?>" ends with
      // pending "?". Declarations, doctypes and comments are contentFree, so none of them receives
      // content.
      if ((!pending.empty() && (pending[0] == '/' || pending[0] == '?')) || contentFree) {
        OnEndTag(">");
        return nullptr;
      }
      // A plain start tag returns the new child, which ParseContent pushes so the following
      // content goes into it.
      return result;
    }
    switch (state) {
      case 0:
        if (StartsUnescaped(token, escaped, '/')) {
          // An end tag closes the innermost open element whatever its name;
          // the rest of it up to ">" is read and ignored.
          endTag = true;
          OnEndTag(token);
        } else {
          result = NewChild(token);
          // compare with position 0 and count 3 also works on tokens shorter than three bytes.
          contentFree = token == "?xml" || token == "!DOCTYPE" || token.compare(0, 3, "!--") == 0;
        }
        state = 1;
        break;
      case 1:
        if (StartsUnescaped(token, escaped, '='))
          state = 2;
        else
          pending = token;  // a name not followed by "=" is dropped
        break;
      default:
        // After an end tag result is null, so any value inside it is dropped.
        if (result) {
          result->AddAttribute(pending, token, quoted);
          pending.clear();
          state = 1;
        }
        break;
    }
  }
}

void TXmlNode::ParseContent(TGetChar& source) {
  // The open elements, innermost last; kept on the heap so that deep input
  // cannot exhaust the stack.
  std::vector<TXmlNode*> open{this};
  while (!open.empty()) {
    TXmlNode* node = open.back();
    bool quoted, escaped;
    int length;
    std::string token = NextToken(source, quoted, escaped, length);
    if (length == 0) {
      if (quoted) continue;  // "" in text is an empty word, not the end of input
      return;
    }
    if (StartsUnescaped(token, escaped, '<')) {
      bool endTag = false;
      TXmlNode* child = node->ReadTag(source, endTag);
      // A null child without endTag (self-closing tag, declaration, comment) leaves the stack
      // unchanged. An end tag pops even the document node, so a stray "</x>" at top level ends the
      // load.
      if (child)
        open.push_back(child);
      else if (endTag)
        open.pop_back();
      continue;
    }
    // Text always goes to the innermost open element.
    node->AddText(token.data(), length);
  }
}

bool TXmlNode::ParseFile(const std::string& path) {
  TGetCharFile source(path);
  if (!source.IsOpen()) return false;
  char head[4];
  int got = 0;
  // Sniffs up to four bytes. A shorter file cannot hold the magic and is read as plain text after
  // Rewind.
  for (; got < 4; ++got) {
    int c = source.Get();
    if (c < 0) break;
    head[got] = static_cast<char>(c);
  }
  if (got == 4 && IsZxml(head, 4)) {
    // Reopen gives a fresh handle, and the Seek puts it at the start so ReadAll includes the
    // header that InflateZxml checks.
    source.Reopen();
    TFile* file = source.File();
    if (!file) return false;
    file->Seek(0, kSeekStart);
    std::string blob = file->ReadAll();
    ParseCompressed(blob.data(), blob.size());
    return true;
  }
  source.Rewind();
  ParseContent(source);
  return true;
}

void TXmlNode::ParseString(const char* text) {
  if (!text) return;
  // strncmp stops at a NUL, so a text shorter than four bytes is compared without overrun.
  if (strncmp(text, "ZXML", 4) == 0) {
    ParseCompressed(text);
    return;
  }
  ParseString(text, strlen(text));
}

void TXmlNode::ParseString(const char* data, size_t size) {
  if (!data) return;
  if (IsZxml(data, size)) {
    ParseCompressed(data, size);
    return;
  }
  TGetCharString source(data, size);
  ParseContent(source);
}

void TXmlNode::ParseCompressed(const char* blob) {
  if (!blob || strncmp(blob, "ZXML", 4) != 0) return;
  const unsigned char* u = reinterpret_cast<const unsigned char*>(blob);
  // Bytes 4-7 hold the compressed length, little-endian. Example: a length of 100 makes 112 bytes
  // read, counting the 12-byte header, taken on the caller's word.
  uint32_t compressed = uint32_t(u[4]) | uint32_t(u[5]) << 8 | uint32_t(u[6]) << 16 | uint32_t(u[7]) << 24;
  ParseCompressed(blob, 12 + static_cast<size_t>(compressed));
}

void TXmlNode::ParseCompressed(const char* blob, size_t size) {
  std::string text;
  // The result is not checked. A failed inflate leaves partial or empty text, which is parsed as
  // it is.
  InflateZxml(blob, size, text);
  // A damaged stream leaves what inflated before the damage; that part is
  // read like any truncated document.
  TGetCharString source(text.data(), text.size());
  ParseContent(source);
}

// ---------------------------------------------------------------- writing

void TXmlNode::WriteOpen(std::string& out, int indent) const {
  // Example at indent 4 with one attribute: "    <a\n        k=\"v\">\n    text\n". Each attribute
  // gets its own line four spaces deeper.
  out.append(static_cast<size_t>(indent), ' ');
  out += '<';
  out += name_;
  for (const TXmlAttribute& a : attributes_) {
    out += '\n';
    out.append(static_cast<size_t>(indent + 4), ' ');
    out += XmlEscape(a.name);
    out += '=';
    if (a.quoted) out += '"';
    out += XmlEscape(a.value);
    if (a.quoted) out += '"';
  }
  out += ">\n";
  if (!text_.empty()) {
    out.append(static_cast<size_t>(indent), ' ');
    out += XmlEscape(text_);
    out += '\n';
  }
}

void TXmlNode::WriteClose(std::string& out, int indent) const {
  out.append(static_cast<size_t>(indent), ' ');
  out += "</";
  out += XmlEscape(name_);
  out += ">\n";
}

std::string TXmlNode::ToString() {
  std::string out;
  // Starts from the size of the largest earlier output, so repeated calls rarely reallocate.
  out.reserve(static_cast<size_t>(outputHint_));
  struct Frame {
    const TXmlNode* node;
    int indent;
    size_t next;  // next child to write
  };
  std::vector<Frame> stack;
  WriteOpen(out, 0);
  stack.push_back(Frame{this, 0, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    // Children are written in order, and a node's close tag is written only after its last child,
    // once its frame reaches the top again.
    if (f.next < f.node->children_.size()) {
      const TXmlNode* child = f.node->children_[f.next++].get();
      int indent = f.indent + 4;
      child->WriteOpen(out, indent);
      stack.push_back(Frame{child, indent, 0});  // `f` is not used after this
    } else {
      f.node->WriteClose(out, f.indent);
      stack.pop_back();
    }
  }
  if (out.size() > static_cast<size_t>(outputHint_) && out.size() < INT32_MAX)
    outputHint_ = static_cast<int>(out.size()) + 1;
  return out;
}
