/*
 * Turns HTML into attributed text and back, edits ranges of it, and checks the runs that carry the
 * attributes. Runs cover the text in order, split where attributes differ and join where they are
 * equal, so the tests count runs as well as reading the text. The last test covers the about
 * panel, whose options carry attributed credits and whose requests and presenter are global state.
 */
#include "platform/text/attributedstring.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/application/aboutpanel.h"

using platform::AttributedString;
using platform::TextAttributes;

namespace
{

// Only the link is set; the rest stays at the defaults, so two results for the same address
// compare equal and their runs can join.
TextAttributes Link(const char* url)
{
    TextAttributes attributes;
    attributes.link = platform::String::fromUTF8(url);
    return attributes;
}

} // namespace

TEST(AttributedString, TheTextOfAnHTMLDocument)
{
    // Blocks end in a newline, runs of white space shrink to one space, and the content of title,
    // style, script and comments is dropped. An unknown entity stays as written, while character
    // number 0 and one above 0x10FFFF each become U+FFFD, the bytes EF BF BD.
    const struct
    {
        const char* html;
        const char* text;
    } cases[] = {
        {"<html><head><title>T</title><style>p {}</style></head><body><p>One</p><p>Two</p></body></html>",
         "One\nTwo\n"},
        {"a  \n  b<br>c", "a b\nc"},
        {"  <p>  lead and trail  </p>  ", "lead and trail\n"},
        {"&amp;&lt;&gt;&quot;&#65;&#x42;&copy; &nope; & x", "&<>\"AB\xC2\xA9 &nope; & x"},
        {"<!-- hidden --><b>bold</b> <i>it</i>", "bold it"},
        {"<script>if (a < b) x();</script>after", "after"},
        {"cut <p", "cut"},
        {"&#0;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AttributedString::fromHTML(c.html).string().utf8(), c.text) << c.html;
}

TEST(AttributedString, LinksOfTheDocumentBecomeLinkRuns)
{
    const AttributedString text = AttributedString::fromHTML(
        "see <a href=\"https://k.test/a?b=1&amp;c\">here</a> and <A HREF=x>there</A>.");
    EXPECT_EQ(text.string().utf8(), "see here and there.");
    // The runs are "see ", "here", " and ", "there" and ".", starting at 0, 4, 8, 13 and 18; the
    // indexes below fall on these edges.
    ASSERT_EQ(text.runs().size(), 5u);
    EXPECT_EQ(text.attributesAtIndex(4).link.utf8(), "https://k.test/a?b=1&c");
    EXPECT_TRUE(text.attributesAtIndex(3).link.empty());
    EXPECT_EQ(text.attributesAtIndex(13).link.utf8(), "x");
    EXPECT_TRUE(text.attributesAtIndex(18).link.empty());
    // An index past the end answers default attributes.
    EXPECT_TRUE(text.attributesAtIndex(99) == TextAttributes());
}

TEST(AttributedString, ReplacingKeepsTheRunsAroundTheRange)
{
    AttributedString text(u"abcdef", Link("1"));
    // Takes out "cd" and puts in three characters, so the old single run is split around the new
    // one: 2 + 3 + 2.
    text.replaceCharactersInRange(2, 2, AttributedString(u"XYZ", Link("2")));
    EXPECT_EQ(text.string().utf8(), "abXYZef");
    ASSERT_EQ(text.runs().size(), 3u);
    EXPECT_EQ(text.runs()[0].length, 2u);
    EXPECT_EQ(text.runs()[1].length, 3u);
    EXPECT_EQ(text.runs()[2].length, 2u);
    EXPECT_EQ(text.attributesAtIndex(6).link.utf8(), "1");

    // Equal neighbours join; a range past the end is cut there; a location past the end does nothing.
    text.replaceCharactersInRange(2, 3, AttributedString(u"-", Link("1")));
    // "-" carries the same link as "ab" and "ef" on either side, so three runs become one.
    EXPECT_EQ(text.runs().size(), 1u);
    // Only "ef" is left from 3 on, so the length 100 is cut to 2; the empty replacement makes this
    // a deletion.
    text.replaceCharactersInRange(3, 100, AttributedString());
    EXPECT_EQ(text.string().utf8(), "ab-");
    text.replaceCharactersInRange(9, 0, AttributedString(u"!"));
    EXPECT_EQ(text.string().utf8(), "ab-");
    text.setAttributes(Link("3"), 1, 1);
    EXPECT_EQ(text.attributesAtIndex(1).link.utf8(), "3");
    // Changing just the middle character of "ab-" splits its one run into three.
    EXPECT_EQ(text.runs().size(), 3u);
}

TEST(AttributedString, WrittenAsHTMLWithItsLinksEscaped)
{
    TextAttributes link = Link("https://k.test/?a=1&b=\"2\"");
    link.underlineStyle = 1;
    link.foregroundColor = "blue";
    AttributedString text(u"a<b>\n");
    // Replacing nothing at the very end appends.
    text.replaceCharactersInRange(text.length(), 0, AttributedString(u"go", link));
    EXPECT_EQ(text.toHTML(), "a&lt;b&gt;<br><a href=\"https://k.test/?a=1&amp;b=&quot;2&quot;\"><u><span "
                             "style=\"color:blue\">go</span></u></a>");
}

TEST(AboutPanel, RequestsAreKeptAndShownByThePresenter)
{
    platform::forgetAboutPanelRequests();
    EXPECT_EQ(platform::lastAboutPanelOptions(), nullptr);
    int presented = 0;
    // The presenter captures a local by reference, so the previous one must be put back before the
    // test returns.
    platform::AboutPanelPresenter previous =
        platform::setAboutPanelPresenter([&](const platform::AboutPanelOptions&) { ++presented; });
    platform::AboutPanelOptions options;
    options.applicationName = u"Korvanta";
    options.version = u"7.1.6978";
    platform::orderFrontStandardAboutPanelWithOptions(options);
    options.credits = AttributedString(u"thanks");
    platform::orderFrontStandardAboutPanelWithOptions(options);
    EXPECT_EQ(presented, 2);
    EXPECT_EQ(platform::aboutPanelRequestCount(), 2);
    ASSERT_NE(platform::lastAboutPanelOptions(), nullptr);
    // Just the second request had credits, so finding them shows that the latest options are the
    // ones kept.
    EXPECT_EQ(platform::lastAboutPanelOptions()->credits->string().utf8(), "thanks");
    platform::setAboutPanelPresenter(previous);
    platform::forgetAboutPanelRequests();
    EXPECT_EQ(platform::aboutPanelRequestCount(), 0);
}
