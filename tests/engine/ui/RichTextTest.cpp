/*
 * Feeds marked-up text to the parser and checks the runs it returns, each a piece of text with its
 * own size and colour. StripRichText is used where just the visible text matters.
 */
#include <gtest/gtest.h>

#include "engine/ui/RichText.h"

namespace engine {
namespace {

TEST(RichText, SizeAndColourNestAndPlainTextStays) {
    auto runs = ParseRichText("{0} <size=23><color=#ffa500ff>{1}</color></size>");
    // Tags that touch leave no empty run between them. A size of 0 means that no size was set.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "{0} ");
    EXPECT_EQ(runs[0].size, 0.f);
    EXPECT_FALSE(runs[0].hasColor);
    EXPECT_EQ(runs[1].text, "{1}");
    EXPECT_EQ(runs[1].size, 23.f);
    ASSERT_TRUE(runs[1].hasColor);
    EXPECT_NEAR(runs[1].color.r, 1.f, 1e-3);
    EXPECT_NEAR(runs[1].color.g, 165.f / 255.f, 1e-3);
    EXPECT_NEAR(runs[1].color.b, 0.f, 1e-3);
    EXPECT_NEAR(runs[1].color.a, 1.f, 1e-3);
}

TEST(RichText, StylesEndWhereTheirTagsClose) {
    // Closing the colour goes back to the enclosing style, so "d" keeps size 10 without a colour.
    auto runs = ParseRichText("a<size=10>b<color=#00ff0080>c</color>d</size>e");
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[2].text, "c");
    EXPECT_EQ(runs[2].size, 10.f);
    EXPECT_NEAR(runs[2].color.a, 128.f / 255.f, 1e-3);
    EXPECT_EQ(runs[3].text, "d");
    EXPECT_FALSE(runs[3].hasColor);
    EXPECT_EQ(runs[3].size, 10.f);
    EXPECT_EQ(runs[4].size, 0.f);
}

TEST(RichText, MalformedOrUnknownMarkupIsShownAsTyped) {
    // A bad tag stays as text, and so does its closing tag. A </size> inside an open colour closes
    // nothing and is shown.
    struct Case {
        const char* markup;
        const char* plain;
    } cases[] = {
        {"3 < 4", "3 < 4"},
        {"<size=abc>x</size>", "<size=abc>x</size>"},
        {"<size=-3>x", "<size=-3>x"},
        {"<color=#12>x</color>", "<color=#12>x</color>"},
        {"</size>x", "</size>x"},
        {"<wave>x</wave>", "<wave>x</wave>"},
        {"<b>bold</b> <i>it</i>", "bold it"},
        {"<color=red>r</color>", "r"},
        {"<size=20>open", "open"},
        {"<size=20><color=#ffffff>x</size></color>", "x</size>"},
        {"<color=#fff>x</color>", "<color=#fff>x</color>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripRichText(c.markup), c.plain) << c.markup;
}

}  // namespace
}  // namespace engine
