#pragma once
// TXmlNode: the engine's one XML reader and writer. A document is read into a
// tree of nodes (the node a load is called on acts as the document node and
// receives the top-level items as children, declaration and comments
// included) and a tree is written back as indented text. The reader never
// reports an error: malformed or truncated input yields the tree built so far.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TGetChar;

struct TXmlAttribute {
  std::string name;
  std::string value;
  bool quoted = false;  // read between double quotes, or to be written so
};

class TXmlNode {
 public:
  TXmlNode() = default;
  explicit TXmlNode(std::string name) : name_(std::move(name)) {}
  // Deep trees are torn down without recursion.
  virtual ~TXmlNode();
  TXmlNode(const TXmlNode&) = delete;
  TXmlNode& operator=(const TXmlNode&) = delete;

  // Creates a child with that name and appends it; the reader creates every
  // element through this.
  virtual TXmlNode* NewChild(const std::string& name);
  // Told about end tags (the token, "/" + name) on the innermost open element
  // and, with ">", about tags without content on the element being filled.
  virtual void OnEndTag(const std::string& token);
  // Appends text; pieces are joined by one space.
  virtual void AddText(const char* text, int length);
  // Appends an attribute record; duplicates are kept (the first one wins in
  // lookups).
  virtual void AddAttribute(const std::string& name, const std::string& value, bool quoted);

  // Reads a document by virtual name, plain or "ZXML" (a "ZXML" file is read
  // in one piece, a plain one byte by byte). A file that cannot be opened
  // leaves the node unchanged and gives false.
  bool ParseFile(const std::string& path);
  // Reads a NUL-terminated text. A text starting with "ZXML" is a compressed
  // blob that the caller guarantees to hold as many bytes as its header says;
  // for bytes of unknown origin use the sized form.
  void ParseString(const char* text);
  // Reads `size` bytes, plain or "ZXML"; never reads outside them.
  void ParseString(const char* data, size_t size);
  // Reads a "ZXML" blob (see ParseString for the unsized form).
  void ParseCompressed(const char* blob);
  void ParseCompressed(const char* blob, size_t size);
  // Reads element content from a source into this node: the core of every
  // load. Loading into a node that has content adds to it.
  void ParseContent(TGetChar& source);

  // This node and everything below it as indented text (no declaration).
  std::string ToString();

  TXmlNode* AddChild(const std::string& name);
  // First direct child with exactly that name, or null.
  TXmlNode* FindChild(const std::string& name) const;
  void ResetChildren() { childCursor_ = 0; }
  // Next child in document order and its name; false after the last one
  // until ResetChildren.
  bool NextChild(std::string& name, TXmlNode*& node);

  // Value of the first attribute with that name, empty when there is none;
  // `quoted` receives its flag when found.
  std::string GetAttribute(const std::string& name, bool* quoted = nullptr) const;
  void SetAttribute(const std::string& name, const std::string& value);
  void SetAttribute(const std::string& name, int value);
  void ResetAttributes() { attributeCursor_ = 0; }
  bool NextAttribute(std::string& name, std::string& value);

  std::string GetText() const { return text_; }

  const std::string& Name() const { return name_; }
  const std::string& Text() const { return text_; }
  int TextLength() const { return static_cast<int>(text_.size()); }
  int OutputHint() const { return outputHint_; }
  size_t ChildCount() const { return children_.size(); }
  TXmlNode* Child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  const std::vector<TXmlAttribute>& Attributes() const { return attributes_; }

 private:
  // The three-state tag reader, run after a "<" token on the node being
  // filled. Returns the new element whose content follows, or null; sets
  // `endTag` when the tag was an end tag.
  TXmlNode* ReadTag(TGetChar& source, bool& endTag);
  void WriteOpen(std::string& out, int indent) const;
  void WriteClose(std::string& out, int indent) const;

  std::string name_;
  std::string text_;
  int outputHint_ = 4096;
  std::vector<std::unique_ptr<TXmlNode>> children_;
  size_t childCursor_ = 0;
  std::vector<TXmlAttribute> attributes_;
  size_t attributeCursor_ = 0;
};
