// The document service on pugixml. Look-ups compile their path each time: the settings files are
// small and every path is read a handful of times.
#include <pugixml.hpp>
#include <sstream>

#include "platform/files.h"
#include "platform/xml.h"

namespace platform::xml {

namespace {

// The default set without document type processing: a DOCTYPE is skipped, never followed.
constexpr unsigned kParseOptions = pugi::parse_default;

pugi::xml_node Wrap(pugi::xml_node_struct* node) {
  return pugi::xml_node(node);
}

void AppendText(pugi::xml_node node, std::string& out) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      out += child.value();
    } else if (child.type() == pugi::node_element) {
      AppendText(child, out);
    }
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

std::string Node::Xml() const {
  if (empty()) return {};
  std::ostringstream out;
  Wrap(node_).print(out, "", pugi::format_raw);
  return out.str();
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

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Status Document::LoadText(std::string_view text) {
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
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
  return Ok();
}

Status Document::LoadFile(const std::filesystem::path& file) {
  Result<std::string> bytes = files::ReadFile(file);
  if (!bytes) {
    if (doc_) doc_->reset();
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

Node Document::SelectOne(std::string_view path) const {
  if (!IsLoaded()) return {};
  return Node(doc_->internal_object()).SelectOne(path);
}

std::vector<Node> Document::SelectAll(std::string_view path) const {
  if (!IsLoaded()) return {};
  return Node(doc_->internal_object()).SelectAll(path);
}

}  // namespace platform::xml
