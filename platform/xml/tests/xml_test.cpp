/*
 * Checks XML loading and look-ups through the public calls, on texts in memory and on files in a
 * temporary directory. Each test makes its own Document, so the tests can run in any order. A load
 * comes first, and the handles taken from it are compared by name, attribute, text or printed XML
 * while that Document is still alive. Look-ups are also run against the general path evaluator,
 * and refused loads must leave the Document empty.
 */
#include "platform/xml.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace platform::xml {
namespace {

// The names country and cancel each occur twice, at different depths, so a look-up that ignores
// document order returns the wrong attribute.
constexpr char kSettings[] = R"(<?xml version="1.0"?>
<settings>
  <use_default> 1 </use_default>
  <country src="France|Italy"/>
  <language id="English" country="else" title="A &amp; B">
    <cancel src="c.gif"/>
    <userinfo><country x="1"/><object id="a"/><object id="b">x<b>y</b>z</object></userinfo>
    <cancelpage><cancel src="late"/></cancelpage>
  </language>
</settings>)";

TEST(XmlDocument, FindsFirstAndAllMatchesInDocumentOrder) {
  Document doc;
  ASSERT_TRUE(doc.LoadText(kSettings).ok());
  EXPECT_EQ(doc.Root().Name(), "settings");
  // "//country" takes the region list, which stands before the language's field of that name.
  EXPECT_EQ(doc.SelectOne("//country").Attribute("src"), "France|Italy");
  EXPECT_EQ(doc.SelectOne("//cancel").Attribute("src"), "c.gif");
  std::vector<Node> objects = doc.SelectAll("//userinfo/object");
  // Must stop the test on failure, because objects[1] is read next.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1].Attribute("id"), "b");
  EXPECT_EQ(objects[1].Text(), "xyz");
  EXPECT_EQ(objects[1].Xml(), R"(<object id="b">x<b>y</b>z</object>)");
  EXPECT_EQ(doc.SelectOne("//language").Attribute("title"), "A & B");
  // Text around a word keeps its blanks; the wizard trims where it means to.
  EXPECT_EQ(doc.SelectOne("//use_default").Text(), " 1 ");
}

TEST(XmlDocument, MissingThingsAreEmptyNotErrors) {
  Document doc;
  ASSERT_TRUE(doc.LoadText(kSettings).ok());
  EXPECT_TRUE(doc.SelectOne("//nothing").empty());
  EXPECT_TRUE(doc.SelectAll("//nothing").empty());
  EXPECT_FALSE(doc.SelectOne("//language").Attribute("width").has_value());
  // The bracket keeps this path out of the name index, so it reaches the evaluator, whose parse
  // exception becomes an empty result.
  EXPECT_TRUE(doc.SelectOne("//[bad").empty());
  Node none;
  EXPECT_EQ(none.Text(), "");
  EXPECT_FALSE(none.Attribute("id").has_value());
  EXPECT_TRUE(none.SelectAll("object").empty());
}

TEST(XmlDocument, ElementXmlLoadsAsADocumentOfItsOwn) {
  Document doc;
  ASSERT_TRUE(doc.LoadText(kSettings).ok());
  Document language;
  ASSERT_TRUE(language.LoadText(doc.SelectOne("//language").Xml()).ok());
  EXPECT_EQ(language.Root().Attribute("id"), "English");
  // Seen from the element alone, the region list outside it is gone.
  EXPECT_EQ(language.SelectOne("//country").Attribute("x"), "1");
  EXPECT_EQ(language.Root().SelectAll("userinfo/object").size(), 2u);
}

TEST(XmlDocument, BadInputLeavesAnEmptyDocument) {
  Document doc;
  ASSERT_TRUE(doc.LoadText("<a/>").ok());
  // Only the first text meets a loaded document; the others start from the empty one it left.
  // "<a/><b/>" is refused for its two root elements, not for its syntax.
  for (const char* text : {"", "<a><b></a>", "just text", "<a/><b/>"}) {
    EXPECT_FALSE(doc.LoadText(text).ok()) << text;
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_TRUE(doc.Root().empty());
  }
  testing::TempDir dir;
  EXPECT_FALSE(doc.LoadFile(dir / "config.xml").ok());
  testing::WriteBytes(dir / "config.xml", "<a x='1'/>");
  ASSERT_TRUE(doc.LoadFile(dir / "config.xml").ok());
  EXPECT_EQ(doc.Root().Attribute("x"), "1");
}

// Paths of names alone come from the index; a predicate that changes nothing sends the same path
// through the general evaluator, and both must find the same elements in the same order.
TEST(XmlDocument, IndexedPathsFindWhatTheEvaluatorFinds) {
  Document doc;
  ASSERT_TRUE(doc.LoadText(R"(<r><a><b id="1"><c id="2"/></b></a><b id="3"><a><b id="4"/></a></b>
                                 <c id="5"/><a><b id="6"><c id="7"/><c id="8"/></b></a></r>)")
                  .ok());
  // The "-" stands for an element without an id, so "//r" gives "-" while "//x" gives an empty
  // string.
  auto ids = [](const std::vector<Node>& nodes) {
    std::string out;
    for (const Node& node : nodes) out += node.Attribute("id").value_or("-");
    return out;
  };
  for (const char* path :
       {"//b", "//a/b", "//b/c", "//a/b/c", "//r/b/a/b", "//c", "//x", "//r", "//a/x"}) {
    // SimplePath accepts only names and slashes, so the added predicate forces the evaluator.
    const std::string general = std::string(path) + "[true()]";
    EXPECT_EQ(ids(doc.SelectAll(path)), ids(doc.SelectAll(general))) << path;
    EXPECT_EQ(doc.SelectOne(path).Attribute("id"), doc.SelectOne(general).Attribute("id")) << path;
  }
  // Elements 1, 4 and 6 have an a as parent; 3 sits directly under r and is left out.
  EXPECT_EQ(ids(doc.SelectAll("//a/b")), "146");
}

std::string Nested(int depth, const char* inner) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  text += inner;
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

TEST(XmlDocument, DeepNestingIsReadToItsLimitAndRefusedBeyond) {
  Document doc;
  // The innermost text lies one level below the 1,000th element and is still accepted, since the
  // limit counts elements only.
  ASSERT_TRUE(doc.LoadText(Nested(1000, "x<![CDATA[y]]>z")).ok());
  EXPECT_EQ(doc.Root().Text(), "xyz");
  EXPECT_EQ(doc.SelectAll("//e").size(), 1000u);

  // A 100,000-deep file, as a hostile settings file would be: a clear error naming the file.
  testing::TempDir dir;
  testing::WriteBytes(dir / "config.xml", Nested(100000, "x"));
  Status loaded = doc.LoadFile(dir / "config.xml");
  ASSERT_FALSE(loaded.ok());
  // LoadFile puts the file name in front of the message from LoadText, so both parts must appear.
  EXPECT_NE(loaded.error().find("config.xml"), std::string::npos) << loaded.error();
  EXPECT_NE(loaded.error().find("deep"), std::string::npos) << loaded.error();
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_FALSE(doc.LoadText(Nested(1001, "")).ok());
}

TEST(XmlDocument, NeverFollowsOutsideEntities) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "secret.txt", "SECRET");
  std::string text = "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + (dir / "secret.txt").string() +
                     "\">]><a>&e;</a>";
  Document doc;
  // Either outcome of the load is accepted; what matters is that the file's content never shows up
  // in the text.
  if (doc.LoadText(text).ok()) {
    EXPECT_EQ(doc.Root().Text().find("SECRET"), std::string::npos);
  }
}

}  // namespace
}  // namespace platform::xml
