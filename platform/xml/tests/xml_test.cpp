#include "platform/xml.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace platform::xml {
namespace {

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

TEST(XmlDocument, NeverFollowsOutsideEntities) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "secret.txt", "SECRET");
  std::string text = "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + (dir / "secret.txt").string() +
                     "\">]><a>&e;</a>";
  Document doc;
  if (doc.LoadText(text).ok()) {
    EXPECT_EQ(doc.Root().Text().find("SECRET"), std::string::npos);
  }
}

}  // namespace
}  // namespace platform::xml
