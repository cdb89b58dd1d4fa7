/*
 * Tests readPropertyListArray, which parses property-list XML whose root array holds dictionaries
 * and returns an optional list of text maps. A malformed document gives an empty result rather
 * than a partial list.
 */
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

using platform::readPropertyListArray;

TEST(PropertyList, ReadsAnArrayOfDictionariesOfTexts) {
  const auto list = readPropertyListArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
  <dict><key>name</key><string>中国</string><key>code</key><string>86</string></dict>
  <dict><key>name</key><string>A &amp; B</string><key>code</key><integer>1</integer>
        <key>flag</key><true/><key>note</key><string></string></dict>
  <dict/>
</array></plist>)");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  // The integer 1 comes back as the text "1", the true flag is dropped, "&amp;" is decoded and an
  // empty string is kept as an empty value.
  EXPECT_EQ((*list)[0], (platform::PropertyListDictionary{{"name", "中国"}, {"code", "86"}}));
  EXPECT_EQ((*list)[1], (platform::PropertyListDictionary{{"name", "A & B"}, {"code", "1"}, {"note", ""}}))
      << "values of other kinds are skipped";
  EXPECT_TRUE((*list)[2].empty());
}

TEST(PropertyList, RefusesWhatIsNotAListOfDictionaries) {
  // These cases are empty text, non-XML, a dict as the root, an array without a plist wrapper, an
  // array holding a string, and an unclosed dict.
  for (const char* text : {"", "not xml", "<plist><dict/></plist>", "<array><dict/></array>",
                           "<plist><array><string>x</string></array></plist>",
                           "<plist><array><dict><key>a</key><string>b</string></array></plist>"}) {
    EXPECT_FALSE(readPropertyListArray(text)) << text;
  }
}
