// The document service on pugixml. Paths that only name elements ("//a/b") are answered from an
// index of element names made at load; other paths are compiled each time, as they are rare.
#include <pugixml.hpp>
#include <unordered_map>

#include "platform/files.h"
#include "platform/xml.h"

namespace platform::xml {

namespace {

// The default set without document type processing: a DOCTYPE is skipped, never followed.
constexpr unsigned kParseOptions = pugi::parse_default;

// Deeper documents are refused at load: no settings file nests anywhere near this, and a walk
// that a caller writes recursively stays far from the end of its stack.
constexpr int kMaxDepth = 1000;

pugi::xml_node Wrap(pugi::xml_node_struct* node) {
  return pugi::xml_node(node);
}

// Document order without recursion: down to the first child, else on to the next sibling of
// the nearest node on the way back up that has one, never above `top`.
pugi::xml_node Next(pugi::xml_node node, pugi::xml_node top) {
  if (pugi::xml_node child = node.first_child()) return child;
  for (; node && node != top; node = node.parent()) {
    if (pugi::xml_node sibling = node.next_sibling()) return sibling;
  }
  return {};
}

void AppendText(pugi::xml_node element, std::string& out) {
  for (pugi::xml_node node = Next(element, element); node; node = Next(node, element)) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) out += node.value();
  }
}

pugi::xpath_node_set Query(pugi::xml_node context, std::string_view path) {
  try {
    pugi::xpath_query query(std::string(path).c_str());
    return query.evaluate_node_set(context);
  } catch (const pugi::xpath_exception&) {
    return {};  // a path that does not parse finds nothing
  }
}

}  // namespace

std::string Node::Name() const {
  return empty() ? std::string() : std::string(Wrap(node_).name());
}

std::optional<std::string> Node::Attribute(std::string_view name) const {
  if (empty()) return std::nullopt;
  pugi::xml_attribute attribute = Wrap(node_).attribute(std::string(name).c_str());
  if (!attribute) return std::nullopt;
  return std::string(attribute.value());
}

std::string Node::Text() const {
  std::string out;
  if (!empty()) AppendText(Wrap(node_), out);
  return out;
}

namespace {

// Straight into a string: a stream per node would cost more than printing a small node does.
class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override {
    out_.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& out_;
};

}  // namespace

std::string Node::Xml() const {
  std::string xml;
  if (empty()) return xml;
  StringWriter writer(xml);
  Wrap(node_).print(writer, "", pugi::format_raw);
  return xml;
}

Node Node::SelectOne(std::string_view path) const {
  if (empty()) return {};
  pugi::xpath_node_set set = Query(Wrap(node_), path);
  set.sort();
  for (const pugi::xpath_node& hit : set) {
    if (hit.node()) return Node(hit.node().internal_object());
  }
  return {};
}

std::vector<Node> Node::SelectAll(std::string_view path) const {
  std::vector<Node> nodes;
  if (empty()) return nodes;
  pugi::xpath_node_set set = Query(Wrap(node_), path);
  set.sort();
  for (const pugi::xpath_node& hit : set) {
    if (hit.node()) nodes.push_back(Node(hit.node().internal_object()));
  }
  return nodes;
}

// Names are views into the document's own text, which lives as long as the index: both are
// dropped together on every load.
struct Document::Index {
  std::unordered_map<std::string_view, std::vector<pugi::xml_node_struct*>> by_name;
};

namespace {

// "//a/b/c" as its names, outermost first; nullopt for any other form of path.
std::optional<std::vector<std::string_view>> SimplePath(std::string_view path) {
  if (!path.starts_with("//") || path.size() == 2) return std::nullopt;
  std::vector<std::string_view> names;
  std::size_t start = 2;
  while (true) {
    std::size_t end = path.find('/', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (name.empty()) return std::nullopt;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
      const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
      if (!letter && !(i > 0 && other)) return std::nullopt;
    }
    names.push_back(name);
    if (end == std::string_view::npos) return names;
    start = end + 1;
  }
}

}  // namespace

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Status Document::LoadText(std::string_view text) {
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
  index_.reset();
  pugi::xml_parse_result parsed = doc_->load_buffer(text.data(), text.size(), kParseOptions);
  int roots = 0;
  for (pugi::xml_node child : doc_->children()) {
    if (child.type() == pugi::node_element || child.type() == pugi::node_pcdata) ++roots;
  }
  if (!parsed || roots != 1 || !doc_->document_element()) {
    doc_->reset();
    // pugixml takes fragments; a document has exactly one root element and no loose text.
    std::string reason = parsed ? "not exactly one root element" : parsed.description();
    return Error{"XML text is not well-formed at offset " + std::to_string(parsed.offset) + ": " +
                 reason};
  }
  // One walk in document order makes the index and keeps the nesting limit (the root element
  // is the first level).
  auto index = std::make_unique<Index>();
  int depth = 1;
  pugi::xml_node node = doc_->first_child();
  while (node) {
    if (node.type() == pugi::node_element)
      index->by_name[node.name()].push_back(node.internal_object());
    if (pugi::xml_node child = node.first_child()) {
      if (++depth > kMaxDepth && child.type() == pugi::node_element) {
        doc_->reset();
        return Error{"XML text nests elements more than " + std::to_string(kMaxDepth) +
                     " levels deep"};
      }
      node = child;
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (node) node = node.next_sibling();
  }
  index_ = std::move(index);
  return Ok();
}

Status Document::LoadFile(const std::filesystem::path& file) {
  Result<std::string> bytes = files::ReadFile(file);
  if (!bytes) {
    if (doc_) doc_->reset();
    index_.reset();
    return Error{bytes.error()};
  }
  Status loaded = LoadText(*bytes);
  if (!loaded) return Error{file.string() + ": " + loaded.error()};
  return Ok();
}

bool Document::IsLoaded() const {
  return doc_ && doc_->document_element();
}

Node Document::Root() const {
  if (!IsLoaded()) return {};
  return Node(doc_->document_element().internal_object());
}

std::optional<std::vector<Node>> Document::Indexed(std::string_view path, bool first_only) const {
  std::optional<std::vector<std::string_view>> names = SimplePath(path);
  if (!names || !index_) return std::nullopt;
  std::vector<Node> found;
  auto candidates = index_->by_name.find(names->back());
  if (candidates == index_->by_name.end()) return found;
  for (pugi::xml_node_struct* candidate : candidates->second) {
    // Every outer name must be the parent's, the grandparent's, ... in turn.
    pugi::xml_node up = Wrap(candidate);
    bool match = true;
    for (auto name = names->rbegin() + 1; match && name != names->rend(); ++name) {
      up = up.parent();
      match = up.type() == pugi::node_element && *name == up.name();
    }
    if (!match) continue;
    found.push_back(Node(candidate));
    if (first_only) break;
  }
  return found;
}

Node Document::SelectOne(std::string_view path) const {
  if (!IsLoaded()) return {};
  if (auto found = Indexed(path, true)) return found->empty() ? Node() : found->front();
  return Node(doc_->internal_object()).SelectOne(path);
}

std::vector<Node> Document::SelectAll(std::string_view path) const {
  if (!IsLoaded()) return {};
  if (auto found = Indexed(path, false)) return std::move(*found);
  return Node(doc_->internal_object()).SelectAll(path);
}

}  // namespace platform::xml
