/*
 * Follows rich text from markup to laid-out labels. The first group passes markup through
 * RichTextHelper::parseHtml with fixed defaults and flattens the elements into plain Run values
 * that are easy to compare; `nodeRuns` takes the longer way through HTMLParser and its nodes, to
 * show that both give the same. The second group sets strings on a CustomRichText and checks its
 * defaults, its line breaking against real font metrics, and its clone.
 */
#include "ui/RichTextHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/UiTest.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/TextMetrics.h"
#include "ui/CustomRichText.h"

using engine::Color3B;
using engine::RichElement;
using engine::RichElementText;

namespace {

// Three different channel values, so mixed-up channels show, and a colour that no markup here asks
// for, so a fallback can be told from a parsed colour.
const Color3B kDefault{10, 20, 30};

// A copy of what the tests compare in one element. `text` holds the file path for an image and
// stays empty for a line break; size and font are filled for text alone.
struct Run {
    RichElement::Type type;
    int tag;
    std::string text;
    Color3B color;
    float size;
    std::string font;
};

// Reads the common fields through the base class and the rest by trying the concrete types. The
// result is made of copies, so it stays valid after the element is gone. The opacity check here
// applies to every element the markup tests convert.
Run runOf(RichElement* e) {
    Run r{e->getType(), e->getTag(), "", e->getColor(), 0, ""};
    if (auto* t = dynamic_cast<RichElementText*>(e)) {
        r.text = t->getText();
        r.size = t->getFontSize();
        r.font = t->getFontName();
    } else if (auto* i = dynamic_cast<engine::RichElementImage*>(e)) {
        r.text = i->getFilePath();
    }
    EXPECT_EQ(e->getOpacity(), 255);
    return r;
}

// Font "Sans", colour kDefault and size 20 are the fallbacks that the markup tests expect wherever
// an attribute is missing.
std::vector<Run> runs(const std::string& markup) {
    std::vector<Run> out;
    for (RichElement* e : RichTextHelper::parseHtml(markup, "Sans", kDefault, 20)) out.push_back(runOf(e));
    return out;
}

// What the parser's nodes make, numbered as parseHtml numbers its elements.
std::vector<Run> nodeRuns(const std::string& markup) {
    std::vector<Run> out;
    // The factory makes nodes by tag name, so its tags have to be registered before the parser
    // runs.
    HTMLNodeFactory::init();
    HTMLParser parser;
    int tag = 1;
    for (HTMLNode* node : parser.parse(markup)) {
        // The element is copied into a Run before the node is released; `parse` hands the caller a
        // reference to each node, which must be given back.
        out.push_back(runOf(node->createRichElement(tag++, "Sans", kDefault, 20)));
        node->release();
    }
    return out;
}

}  // namespace

class RichTextMarkup : public testsupport::ScreenTest {};

TEST_F(RichTextMarkup, ColoursFollowTheHexRule) {
    // The digits are read as one hexadecimal number whose low 24 bits are red, green and blue. So
    // "#F80" is 0x000F80, giving (0, 15, 128) and not the web shorthand, and "#1234567" loses its
    // top digit. Reading stops at the first character that is no hex digit, which makes "red"
    // black, and -1 has all bits set, which makes it white.
    struct Case {
        const char* text;
        Color3B color;
    } cases[] = {
        {"#FF8000", {0xFF, 0x80, 0x00}},
        {"0xFF8000", {0xFF, 0x80, 0x00}},
        {"FF8000", {0xFF, 0x80, 0x00}},
        {"#F80", {0x00, 0x0F, 0x80}},
        {"#FFFFFFFF", {255, 255, 255}},
        {"-1", {255, 255, 255}},
        {"red", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"  #10ff20zz", {0x10, 0xFF, 0x20}},
        {"#1234567", {0x23, 0x45, 0x67}},
        {"-#FFFFFFFFFF", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Color3B got = stringToColor3B(c.text);
        // The channels are bytes and would be printed as characters without the casts.
        EXPECT_EQ(got, c.color) << c.text << " gave " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
}

TEST_F(RichTextMarkup, RunsTakeOnlyTheirNearestFontsAttributes) {
    // A run looks at the font element directly around it and falls back to the defaults for the
    // rest. "two" has size 30 but not the outer red, and "three" is red again because the inner
    // element has closed.
    auto r = runs("<font color='#FF0000'>one<font size=\"30\">two</font>three</font>");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].text, "one");
    EXPECT_EQ(r[0].color, (Color3B{255, 0, 0}));
    EXPECT_EQ(r[0].size, 20);
    EXPECT_EQ(r[1].text, "two");
    EXPECT_EQ(r[1].color, kDefault);  // not inherited from the outer element
    EXPECT_EQ(r[1].size, 30);
    EXPECT_EQ(r[2].text, "three");
    EXPECT_EQ(r[2].color, (Color3B{255, 0, 0}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r[size_t(i)].tag, i + 1);
}

TEST_F(RichTextMarkup, PlainTextBreaksAndImages) {
    auto plain = runs("  hello world ");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].type, RichElement::Type::TEXT);
    EXPECT_EQ(plain[0].text, "  hello world ");  // edge blanks stay
    EXPECT_EQ(plain[0].font, "Sans");
    EXPECT_EQ(plain[0].color, kDefault);
    EXPECT_EQ(plain[0].tag, 1);

    // Text, break, text and image each become one element and each use up a tag, so the image is
    // number 4.
    auto mixed = runs("a<br/>b<img src='icons/x.png'/>");
    ASSERT_EQ(mixed.size(), 4u);
    EXPECT_EQ(mixed[0].type, RichElement::Type::TEXT);
    EXPECT_EQ(mixed[1].type, RichElement::Type::NEWLINE);
    EXPECT_EQ(mixed[1].color, kDefault);
    EXPECT_EQ(mixed[2].text, "b");
    EXPECT_EQ(mixed[3].type, RichElement::Type::IMAGE);
    EXPECT_EQ(mixed[3].text, "icons/x.png");
    // An image takes white instead of the default text colour, which the line break does take.
    EXPECT_EQ(mixed[3].color, Color3B::WHITE);
    EXPECT_EQ(mixed[3].tag, 4);

    // An apostrophe in plain text comes out as a double quote.
    auto quote = runs("it's");
    ASSERT_EQ(quote.size(), 1u);
    EXPECT_EQ(quote[0].text, "it\"s");

    // Character and entity references are decoded in place and do not split the run: decimal 65 is
    // "A" and hexadecimal 42 is "B".
    auto entity = runs("a &lt; b &amp; &#65;&#x42;");
    ASSERT_EQ(entity.size(), 1u);
    EXPECT_EQ(entity[0].text, "a < b & AB");

    // CDATA is text as written, "&" and "<" included; a comment shows nothing.
    auto cdata = runs("<font color='#00FF00'><![CDATA[a & <b>]]></font><!-- & -->z");
    ASSERT_EQ(cdata.size(), 2u);
    EXPECT_EQ(cdata[0].text, "a & <b>");
    EXPECT_EQ(cdata[0].color, (Color3B{0, 255, 0}));
    EXPECT_EQ(cdata[1].text, "z");
}

TEST_F(RichTextMarkup, DataIsALeafAndAttributesMayBeEmpty) {
    // The element still makes a run with its own colour, but what stands between its tags is not
    // used.
    auto data = runs("<data color='#00FF00'>x</data>");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].text, "");
    EXPECT_EQ(data[0].color, (Color3B{0, 255, 0}));

    // An attribute that is present but empty counts as given, so it does not fall back to the
    // default: the colour is black, the size 0 and the font name empty. A size that is not a
    // number is 0 as well.
    auto empty = runs("<font color='' size='' family=''>x</font><font size='big'>y</font>");
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].color, (Color3B{0, 0, 0}));
    EXPECT_EQ(empty[0].size, 0);
    EXPECT_EQ(empty[0].font, "");
    EXPECT_EQ(empty[1].size, 0);
}

TEST_F(RichTextMarkup, UnknownTagsAreLoggedAndSkipped) {
    engine::LogCapture log;
    auto r = runs("a<b>x</b><FONT>y</FONT>c");
    EXPECT_TRUE(log.contains("error richtag b"));
    EXPECT_TRUE(log.contains("error richtag FONT"));  // names are case-sensitive
    // What stands inside an unknown tag is dropped with it, so neither "x" nor "y" appears.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].text, "a");
    EXPECT_EQ(r[1].text, "c");
    EXPECT_EQ(r[1].tag, 2);  // the skipped tags used no number
}

TEST_F(RichTextMarkup, MalformedMarkupYieldsNothing) {
    // One error discards the whole input, including good text in front of it. The list has bare
    // "<" and "&", an entity XML does not define, broken references, unclosed or mismatched tags
    // and an unquoted attribute value.
    const char* bad[] = {
        "",
        "a < b",
        "a & b",
        "x &nbsp; y",
        "&#xZZ;",
        "&#;",
        "<font>open",
        "<font>x</data>",
        "</font>",
        "<br>",
        "<font color=red>x</font>",
    };
    for (const char* text : bad) EXPECT_TRUE(runs(text).empty()) << text;

    // tinyxml2's depth limit (TINYXML2_MAX_ELEMENT_DEPTH, 100) leaves 97 levels inside the wrapper.
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "<font>";
        text += "x";
        for (int i = 0; i < levels; ++i) text += "</font>";
        return text;
    };
    // 97 levels are the deepest accepted and 98 the first refused.
    EXPECT_EQ(runs(nested(97)).size(), 1u);
    EXPECT_TRUE(runs(nested(98)).empty());
    EXPECT_TRUE(runs(nested(5000)).empty());

    const std::string longText(200000, 'w');
    // Length alone is no reason to refuse or split: 200000 letters stay one run.
    auto r = runs(longText);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text.size(), longText.size());
}

TEST_F(RichTextMarkup, CharacterReferencesMustNameXmlCharacters) {
    // NUL, controls XML 1.0 leaves out, surrogates, the two non-characters at FFFE and FFFF, and
    // numbers past the last code point (also in an attribute).
    const char* bad[] = {
        "gold&#0;100",
        "&#x0;",
        "&#1;",
        "&#x1F;",
        "&#x1B;[31m",
        "&#xD800;",
        "&#xDFFF;",
        "&#xFFFE;",
        "&#xFFFF;",
        "&#x110000;",
        "&#1114112;",
        "&#99999999999;",
        "&#x100000000000041;",
        "<font color='&#0;'>x</font>",
    };
    // The last numbers are chosen for overflow: cut to 32 bits, 0x100000000000041 would turn into
    // 0x41 and pass as "A". A decoded zero would end the text early wherever it is handled as a C
    // string.
    for (const char* text : bad) EXPECT_TRUE(runs(text).empty()) << text;

    // The edges of the allowed ranges.
    const std::pair<const char*, const char*> good[] = {
        {"a&#9;b&#xA;c&#13;", "a\tb\nc\r"},
        {"&#32;&#xD7FF;", " \xED\x9F\xBF"},
        {"&#xE000;&#xFFFD;", "\xEE\x80\x80\xEF\xBF\xBD"},
        {"&#x10000;&#x10FFFF;&#1114111;", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xF4\x8F\xBF\xBF"},
        {"&#x0000041;", "A"},
    };
    // The expected side is UTF-8. The pairs sit on either side of the gaps: D7FF before the
    // surrogates and E000 after them, FFFD before the non-characters and 10000 beyond them, then
    // 10FFFF, which is 1114111 in decimal. Leading zeros do not make a number too long.
    for (const auto& [text, decoded] : good) {
        auto r = runs(text);
        ASSERT_EQ(r.size(), 1u) << text;
        EXPECT_EQ(r[0].text, decoded) << text;
    }
}

TEST_F(RichTextMarkup, ElementsMatchWhatTheNodesMake) {
    // parseHtml reads the document itself while only the built-in tags are registered; it must give
    // what the parser's nodes give.
    const char* cases[] = {
        "plain",
        "<font color='#FF0000' size='30' family='Serif'>a</font>b<br/><img src='i.png'/><img/>",
        "<font color='#00FF00' color='#0000FF' size='9' size='40'>twice</font>",
        "<font size='12'>x<font color='#123456'>y<data size='3' color='1'/>z</font>w</font>",
        "a<b>x</b><FONT>y</FONT><data>c</data>&amp;&#x4e2d;",
        "<font size='-5x' color='##12'>odd</font>",
    };
    for (const char* markup : cases) {
        // Only agreement between the two ways is checked. Where an attribute is given twice or a
        // value is malformed, the test does not say which result is right, just that both give the
        // same one.
        const auto fromNodes = nodeRuns(markup);
        const auto direct = runs(markup);
        // Stops the test on a difference in length, since the loop below uses one index for both
        // lists.
        ASSERT_EQ(direct.size(), fromNodes.size()) << markup;
        for (size_t i = 0; i < direct.size(); ++i) {
            EXPECT_EQ(direct[i].type, fromNodes[i].type) << markup;
            EXPECT_EQ(direct[i].tag, fromNodes[i].tag) << markup;
            EXPECT_EQ(direct[i].text, fromNodes[i].text) << markup;
            EXPECT_EQ(direct[i].color, fromNodes[i].color) << markup;
            EXPECT_EQ(direct[i].size, fromNodes[i].size) << markup;
            EXPECT_EQ(direct[i].font, fromNodes[i].font) << markup;
        }
    }
}

TEST_F(RichTextMarkup, NodesKeepTheirAttributesInOrder) {
    HTMLNodeFactory::init();
    HTMLParser parser;
    auto nodes = parser.parse("<img src='a.png' alt='z' id='1'/>");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->getTagName(), "img");
    EXPECT_TRUE(nodes[0]->hasAttribute("alt"));
    EXPECT_EQ(nodes[0]->getAttribute("id", "none"), "1");
    // The second argument is what comes back when the attribute is absent.
    EXPECT_EQ(nodes[0]->getAttribute("missing", "none"), "none");
    EXPECT_EQ(nodes[0]->getAttributes().size(), 3u);
    EXPECT_EQ(nodes[0]->getReferenceCount(), 3u);  // the parser's, the caller's, the pool's
    // Gives back the caller's reference; the other two belong to the parser and the pool.
    for (HTMLNode* n : nodes) n->release();
    EXPECT_EQ(HTMLNodeFactory::createFromTagName(nullptr), nullptr);
}

class RichTextWidget : public testsupport::ScreenTest {};

TEST_F(RichTextWidget, DefaultsApplyAtTheNextSetString) {
    CustomRichText* w = CustomRichText::create();
    w->setString("plain");
    ASSERT_EQ(w->getElements().size(), 1u);
    // Good only until the next setString, which replaces the elements.
    auto* run = static_cast<RichElementText*>(w->getElements()[0]);
    EXPECT_EQ(run->getFontSize(), 16);
    EXPECT_EQ(run->getFontName(), "");
    EXPECT_EQ(run->getColor(), Color3B::WHITE);

    // The setters store defaults for later; runs already made keep the values they were built
    // with, as the size of 16 below shows.
    w->setFontSize(24);
    w->setFontColor({1, 2, 3});
    EXPECT_EQ(static_cast<RichElementText*>(w->getElements()[0])->getFontSize(), 16);
    w->setString("again<br/>x");
    ASSERT_EQ(w->getElements().size(), 3u);
    EXPECT_EQ(static_cast<RichElementText*>(w->getElements()[0])->getFontSize(), 24);
    EXPECT_EQ(w->getElements()[1]->getColor(), (Color3B{1, 2, 3}));

    // Markup that fails to parse clears the old elements instead of leaving them on show, while
    // the stored defaults stay.
    w->setString("<font>broken");
    EXPECT_TRUE(w->getElements().empty());
    EXPECT_EQ(w->getFontSize(), 24);
}

TEST_F(RichTextWidget, WrapsAtItsWidthWithRealMetrics) {
    CustomRichText* w = CustomRichText::create();
    // The widget must not follow its content here, or there would be no fixed width to wrap at.
    // The height of 0 is replaced by the number of lines times the line height.
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize({120, 0});
    w->setString("<font size='20'>the quick brown fox jumps over the lazy dog</font>");
    const int lines = w->getLineCount();
    EXPECT_GT(lines, 2);
    const float lineHeight = engine::TextMetrics::lineHeight("", 20);
    EXPECT_NEAR(w->getContentSize().height, lines * lineHeight, 0.5f);
    // The half unit above 120 allows for rounding.
    for (const auto& piece : w->getPieces()) EXPECT_LE(piece.rect.getMaxX(), 120.5f) << piece.text;
}

TEST_F(RichTextWidget, AVeryLongRunWrapsIntoWholeLines) {
    CustomRichText* w = CustomRichText::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize({300, 0});
    std::string text;
    // Every seventh word ends in two non-ASCII characters, so the breaking also has to cope with
    // text whose bytes and characters differ in number.
    for (int i = 0; i < 20000; ++i) text += "word" + std::to_string(i) + (i % 7 ? " " : "\u00e9\u4e2d ");
    w->setString(text);
    std::string joined;
    int line = -1;
    for (const auto& piece : w->getPieces()) {
        EXPECT_LE(piece.rect.getMaxX(), 300.5f);
        EXPECT_EQ(piece.line, line + 1);  // one run: one piece a line
        line = piece.line;
        joined += piece.text;
    }
    // Joined again, the pieces give back the input exactly, so blanks at the line breaks are kept
    // and no character is lost or cut.
    EXPECT_EQ(joined, text);
    EXPECT_EQ(w->getLineCount(), line + 1);
    EXPECT_GT(w->getLineCount(), 1000);
}

TEST_F(RichTextWidget, WrappedPiecesAreLaidOutAsFreshLabels) {
    // A wrapped part keeps the width its fitting measured; it must be what measuring it again gives.
    CustomRichText* w = CustomRichText::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize({90, 0});
    // The text is meant to show up a width that was added together from parts: kerning pairs such
    // as AV and To, a carriage return, a change of size within the string, and a word far wider
    // than the 90 available.
    w->setString("<font size='17'>AVAWAY To, Wa. tall\r walls of the fortress</font> x<font size='30'>"
                 "Tj\u00e9\u4e2d overlong_unbreakable_word_here</font>");
    ASSERT_GT(w->getLineCount(), 3);
    for (const auto& piece : w->getPieces()) {
        // The markup has no images, so each piece is expected to be drawn by a label.
        auto* label = dynamic_cast<engine::Label*>(piece.renderer);
        ASSERT_NE(label, nullptr);
        // Built from the piece's own text and font, so a difference can come only from the layout
        // kept since fitting.
        engine::Label* fresh =
            engine::Label::createWithSystemFont(piece.text, label->getSystemFontName(), label->getSystemFontSize());
        EXPECT_EQ(label->getString(), piece.text);
        EXPECT_EQ(label->getLines(), fresh->getLines()) << piece.text;
        EXPECT_EQ(label->getTextSize().width, fresh->getTextSize().width) << piece.text;
        EXPECT_EQ(label->getTextSize().height, fresh->getTextSize().height) << piece.text;
        EXPECT_EQ(label->getContentSize().width, fresh->getContentSize().width) << piece.text;
        // Compared without a tolerance: the stored width must be the very value that the measuring
        // gives.
        EXPECT_EQ(piece.rect.size.width,
                  engine::TextMetrics::lineWidth(piece.text, label->getSystemFontName(), label->getSystemFontSize()))
            << piece.text;
    }
}

TEST_F(RichTextWidget, CloneSharesRunsAndDefaults) {
    CustomRichText* w = CustomRichText::create();
    w->setFontName("Mono");
    w->setFontSize(30);
    w->setFontColor({5, 6, 7});
    w->setString("a<br/>b");
    auto* copy = dynamic_cast<CustomRichText*>(w->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFontName(), "Mono");
    EXPECT_EQ(copy->getFontSize(), 30);
    EXPECT_EQ(copy->getFontColor(), (Color3B{5, 6, 7}));
    ASSERT_EQ(copy->getElements().size(), 3u);
    // The same pointer, not an equal copy: both widgets refer to one element object, so changing
    // it through one would show in the other.
    EXPECT_EQ(copy->getElements()[0], w->getElements()[0]);
}
