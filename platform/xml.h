// A small XML document service: load a file or a text, find elements by path, read attributes,
// element texts and an element's own XML text.
//
// Paths are XPath 1.0 as the settings files use them ("//page", "//userinfo/object"); where one
// element is wanted the first match in document order is taken, where a list is wanted every
// match in document order. A path that does not parse finds nothing.
//
// Parsing never fetches anything: document type declarations are skipped, so no outside entity
// or DTD is ever loaded, and only the five predefined entities and character references expand.
//
// A `Node` is a handle into its `Document`; it is valid while the document lives and is not
// reloaded. An empty node (a failed look-up) answers every question with "nothing". Not
// thread-safe per document; separate documents may be used on separate threads.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace platform::xml {

class Node {
 public:
  Node() = default;

  bool empty() const { return node_ == nullptr; }
  explicit operator bool() const { return !empty(); }

  std::string Name() const;
  // The value of the attribute `name` (case counts); nullopt when the node has no such attribute.
  std::optional<std::string> Attribute(std::string_view name) const;
  // The character content of the element and all its descendants, joined in document order.
  // White space that stands alone between elements is not kept; text around words is kept.
  std::string Text() const;
  // The element itself with its attributes and all its content, as XML text without added
  // indentation.
  std::string Xml() const;

  // Path look-ups relative to this node ("//x" still searches the whole document).
  Node SelectOne(std::string_view path) const;
  std::vector<Node> SelectAll(std::string_view path) const;

 private:
  friend class Document;
  explicit Node(pugi::xml_node_struct* node) : node_(node) {}
  pugi::xml_node_struct* node_ = nullptr;
};

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  // Replace the content with the file / the text. On error (unreadable, not well-formed, or
  // elements nested more than 1,000 deep) the document is left empty and the error names the
  // file or the position of the fault.
  Status LoadFile(const std::filesystem::path& file);
  Status LoadText(std::string_view text);

  bool IsLoaded() const;
  // The root element; empty for an empty document.
  Node Root() const;
  // Paths of the form "//a" and "//a/b/..." are answered from an index of element names made at
  // load, so their cost follows the number of matches rather than the size of the document.
  Node SelectOne(std::string_view path) const;
  std::vector<Node> SelectAll(std::string_view path) const;

 private:
  struct Index;
  std::optional<std::vector<Node>> Indexed(std::string_view path, bool first_only) const;

  std::unique_ptr<pugi::xml_document> doc_;
  std::unique_ptr<Index> index_;  // element name -> elements in document order
};

}  // namespace platform::xml
