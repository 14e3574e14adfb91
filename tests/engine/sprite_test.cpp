/*
 * Exercises sprites against a small sheet written for each test: texture coordinates, trimmed
 * offsets, flips, the coordinate override and batch membership. The fixture writes image and
 * plist, then loads them into the shared frame cache, so tests can fetch frames and texture by
 * name. The remaining tests measure, wrap and draw text, with a deliberately slow reference
 * wrapper supplying the expected lines, and compare label sizes with the same measuring functions.
 */
#include "engine/nodes/Sprite.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/SpriteFrame.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/SpriteBatchNode.h"
#include "engine/nodes/TextMetrics.h"
#include "../support/UiTest.h"
#include "engine/render/GlyphCache.h"

using namespace engine;
using testsupport::UiTest;

namespace {

class SpriteTest : public UiTest {
protected:
    // The image and plist must exist before the cache is asked to load them. A fatal failure here
    // makes gtest skip the test body, so no test runs without its frames. The width and height in
    // a frame entry are those of the upright sprite, even when it is stored turned.
    void SetUp() override {
        UiTest::SetUp();
        png("sheet.png", 256, 128);
        atlas("sheet.plist", "sheet.png", {{"plain", 16, 32, 10, 20, false}, {"turned", 0, 0, 10, 20, true}});
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    }
};

// Records the rectangles the engine asks it to map, as an override of the coordinates would.
class RecordingSprite : public Sprite {
public:
    static RecordingSprite* create(SpriteFrame* frame) {
        auto* s = new RecordingSprite;
        s->initWithSpriteFrame(frame);
        return autoreleased(s);
    }
    std::vector<Rect> asked;

protected:
    void setTextureCoords(const Rect& rect) override {
        asked.push_back(rect);
        Sprite::setTextureCoords(rect);
    }
};

}  // namespace

TEST_F(SpriteTest, TextureCoordinatesOfPlainAndRotatedFramesWithFlips) {
    // Corners as (u, v) of bl, br, tl, tr; v grows down the image.
    struct Case {
        const char* frame;
        bool flipX, flipY;
        // For plain, left is 16/256 and right (16 + 10)/256, top is 32/128 and bottom (32 +
        // 20)/128. For turned, the sprite's upward direction runs along u and its rightward one
        // along v, so flipX exchanges the v values instead of the u values.
        Tex2F bl, br, tl, tr;
    } cases[] = {
        {"plain",
         false,
         false,
         {16 / 256.f, 52 / 128.f},
         {26 / 256.f, 52 / 128.f},
         {16 / 256.f, 32 / 128.f},
         {26 / 256.f, 32 / 128.f}},
        {"plain",
         true,
         false,
         {26 / 256.f, 52 / 128.f},
         {16 / 256.f, 52 / 128.f},
         {26 / 256.f, 32 / 128.f},
         {16 / 256.f, 32 / 128.f}},
        {"plain",
         false,
         true,
         {16 / 256.f, 32 / 128.f},
         {26 / 256.f, 32 / 128.f},
         {16 / 256.f, 52 / 128.f},
         {26 / 256.f, 52 / 128.f}},
        // Stored turned: 20 wide and 10 high in the image.
        {"turned", false, false, {0, 0}, {0, 10 / 128.f}, {20 / 256.f, 0}, {20 / 256.f, 10 / 128.f}},
        {"turned", true, false, {0, 10 / 128.f}, {0, 0}, {20 / 256.f, 10 / 128.f}, {20 / 256.f, 0}},
    };
    for (const auto& c : cases) {
        Sprite* s = Sprite::createWithSpriteFrameName(c.frame);
        ASSERT_NE(s, nullptr);
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        const auto& q = s->getQuad();
        const std::string what = std::string(c.frame) + (c.flipX ? " flipX" : "") + (c.flipY ? " flipY" : "");
        EXPECT_EQ(q.bl.texCoords, c.bl) << what;
        EXPECT_EQ(q.br.texCoords, c.br) << what;
        EXPECT_EQ(q.tl.texCoords, c.tl) << what;
        EXPECT_EQ(q.tr.texCoords, c.tr) << what;
        EXPECT_EQ(s->getContentSize(), Size(10, 20)) << what;
        EXPECT_EQ(s->isTextureRectRotated(), std::string(c.frame) == "turned");
    }
}

// The offset is the trimmed rectangle's lower left corner inside the untrimmed 30 by 20 size: half
// the margin plus the frame's own offset. That gives x = (30 - 10)/2 + 3 = 13 and y = (20 - 10)/2
// - 2 = 3. Flipping in x negates the 3, so x becomes 10 - 3 = 7, and the 10 by 10 quad runs from
// (7, 3) to (17, 13).
TEST_F(SpriteTest, TrimmedFrameSitsAtItsOffset) {
    auto* tex = TextureCache::getInstance()->getTextureForKey("sheet.png");
    SpriteFrame* f =
        SpriteFrame::createWithTexture(tex, Rect(0, 0, 10, 10), false, Vec2(3, -2), Size(30, 20));
    Sprite* s = Sprite::createWithSpriteFrame(f);
    EXPECT_EQ(s->getContentSize(), Size(30, 20));
    EXPECT_EQ(s->getOffsetPosition(), Vec2(13, 3));
    s->setFlippedX(true);
    EXPECT_EQ(s->getOffsetPosition(), Vec2(7, 3));
    EXPECT_EQ(s->getQuad().bl.vertices, Vec2(7, 3));
    EXPECT_EQ(s->getQuad().tr.vertices, Vec2(17, 13));
}

TEST_F(SpriteTest, OverriddenCoordinatesAndBatchNodes) {
    RecordingSprite* s =
        RecordingSprite::create(SpriteFrameCache::getInstance()->getSpriteFrameByName("turned"));
    ASSERT_FALSE(s->asked.empty());
    // The override is handed the upright size, 10 by 20, although the frame covers 20 by 10 in the
    // image.
    EXPECT_EQ(s->asked.back(), Rect(0, 0, 10, 20));
    const size_t before = s->asked.size();
    s->setFlippedY(true);
    EXPECT_GT(s->asked.size(), before) << "flips recompute through the override";

    auto* batch =
        SpriteBatchNode::createWithTexture(TextureCache::getInstance()->getTextureForKey("sheet.png"));
    EXPECT_EQ(batch->getCapacity(), 29u);
    batch->addChild(s);
    EXPECT_EQ(s->getBatchNode(), batch);

    png("other.png", 8, 8);
    LogCapture cap;
    // One child has a different texture from the batch and the other is not a sprite. Both are
    // refused with one log line apiece, which leaves the first sprite as sole child.
    batch->addChild(Sprite::create("other.png"));
    batch->addChild(Node::create());
    EXPECT_EQ(batch->getChildrenCount(), 1u);
    EXPECT_EQ(cap.lines().size(), 2u);

    batch->removeChild(s);
    EXPECT_EQ(s->getBatchNode(), nullptr);
}

TEST_F(SpriteTest, TextMetricsFromFreeType) {
    const float one = TextMetrics::lineWidth("Hello", "", 20);
    EXPECT_GT(one, 20.f);
    EXPECT_NEAR(TextMetrics::lineWidth("Hello", "", 40), 2 * one, 0.5f) << "scales with the size";
    EXPECT_GT(TextMetrics::lineWidth("Hello world", "", 20), one);
    EXPECT_GT(TextMetrics::lineHeight("", 20), 20.f);
    EXPECT_EQ(TextMetrics::lineWidth("", "", 20), 0.f);

    // A name resolves as a .ttf through the search paths, else the default font.
    EXPECT_EQ(TextMetrics::lineWidth("Hello", "NoSuchFont", 20), one);
    // Needs this font installed on the host: copy_file throws if the source is missing or the
    // target already exists.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                               assets.folder() + "mono.ttf");
    EXPECT_EQ(TextMetrics::resolveFontFile("mono"), assets.folder() + "mono.ttf");
    EXPECT_EQ(TextMetrics::resolveFontFile("mono.ttf"), assets.folder() + "mono.ttf");
    EXPECT_NE(TextMetrics::lineWidth("iiiii", "mono", 20), TextMetrics::lineWidth("iiiii", "", 20));

    // Wrapping: between words where possible, else between characters; line feeds always break.
    const float word = TextMetrics::lineWidth("aaaa", "", 20);
    // Two words and a blank exceed 1.5 words, so each word gets its own line, and the blanks at
    // the breaks are dropped.
    EXPECT_EQ(TextMetrics::wrapLines("aaaa aaaa aaaa", "", 20, word * 1.5f),
              (std::vector<std::string>{"aaaa", "aaaa", "aaaa"}));
    EXPECT_EQ(TextMetrics::wrapLines("aaaaaaaa", "", 20, word).size(), 2u);
    EXPECT_EQ(TextMetrics::wrapLines("a\nb\n", "", 20, 0), (std::vector<std::string>{"a", "b", ""}));
    // Two characters of three bytes each. Neither fits in a width of 1, yet a line takes at least
    // one whole character, giving two lines and not six.
    EXPECT_EQ(TextMetrics::wrapLines("\xe4\xbd\xa0\xe5\xa5\xbd", "", 20, 1.f).size(), 2u)
        << "whole UTF-8 characters";
}

// Glyphs are drawn from the face text is measured with; a draw at another size leaves measuring at the
// size it asks for (kerning, unlike advances, is read from the face each time).
TEST_F(SpriteTest, DrawingAtAnotherSizeLeavesMeasuringAlone) {
    const std::string font = TextMetrics::resolveFontFile("");
    const float kerned = TextMetrics::lineWidth("AVAT", "", 20);
    // Guards the test's own premise: without kerning in the font, the equality below could hold
    // even if the face were left at the wrong size.
    ASSERT_LT(kerned, TextMetrics::lineWidth("A", "", 20) * 2 + TextMetrics::lineWidth("V", "", 20) +
                          TextMetrics::lineWidth("T", "", 20))
        << "the default font kerns these pairs";
    GlyphCache glyphs;
    const GlyphCache::Glyph* a = glyphs.glyph(font, 40, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TextMetrics::lineWidth("AVAT", "", 20), kerned);
    const GlyphCache::Glyph* v = glyphs.glyph(font, 40, 'V');
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->top, a->top) << "drawn at its own size after a measure at another";
}

// The wrap rule measured the slow way: the rest of the paragraph again for every line.
std::vector<std::string> wrapByRemeasuring(const std::string& text, const std::string& font, float size,
                                           float width) {
    // Strips blanks and tabs at the chosen ends. A break trims the end of the finished line and
    // the start of the remainder, so blanks that open a paragraph are not trimmed from the front.
    const auto trim = [](std::string s, bool front, bool back) {
        size_t b = 0, e = s.size();
        while (front && b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
        while (back && e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
        return s.substr(b, e - b);
    };
    std::vector<std::string> lines;
    size_t begin = 0;
    while (!text.empty()) {
        const size_t feed = text.find('\n', begin);
        std::string rest = text.substr(begin, feed == std::string::npos ? std::string::npos : feed - begin);
        if (!rest.empty() && rest.back() == '\r') rest.pop_back();
        const size_t first = lines.size();
        while (TextMetrics::lineWidth(rest, font, size) > width + 0.001f) {
            size_t n = TextMetrics::fitPrefix(rest, font, size, width);
            if (n == 0) {
                // When nothing fits, one character is taken anyway, or the loop would never
                // advance. Bytes of the form 10xxxxxx continue a UTF-8 character, so for e4 bd a0
                // n grows from 1 to 3.
                n = 1;
                while (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) ++n;
            }
            lines.push_back(trim(rest.substr(0, n), false, true));
            rest = trim(rest.substr(n), true, false);
        }
        // A paragraph that was empty from the start still gives one empty line, but one whose
        // remainder vanished in trimming adds nothing after its last break.
        if (!rest.empty() || lines.size() == first) lines.push_back(rest);
        if (feed == std::string::npos) break;
        // After a final line feed begin equals text.size(), where substr is still valid and
        // returns an empty string, so the text ends with an empty line.
        begin = feed + 1;
    }
    return lines;
}

TEST_F(SpriteTest, WrappingBreaksWhereRemeasuringEachLineWould) {
    std::string prose;
    for (int i = 0; i < 40; ++i) prose += i % 7 ? "fortress " : "AVATAR Ty\tWAVE  ";
    const char* texts[] = {
        "AVAWAY To Ty LT P. Yo WA",
        "  leading blanks then words",
        "trailing blanks     ",
        "tab\tseparated\twords and  double  blanks",
        "\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c mixed \xc3\xa9t\xc3\xa9",
        "broken \xc3 utf-8 \x80\x80\x80 bytes\xe4\xbd",
        "line\r\nfeeds\n\nand an empty one\n",
        "averyveryveryverylongwordthatneverfits and short",
    };
    for (float width : {1.f, 9.f, 30.f, 61.5f, 100.f, 300.f}) {
        for (const std::string text : texts)
            EXPECT_EQ(TextMetrics::wrapLines(text, "", 20, width), wrapByRemeasuring(text, "", 20, width))
                << width << " " << text;
        EXPECT_EQ(TextMetrics::wrapLines(prose, "", 17, width), wrapByRemeasuring(prose, "", 17, width))
            << width;
    }
}

TEST_F(SpriteTest, LabelSizeFollowsTextAndDimensions) {
    Label* l = Label::createWithSystemFont("Hello world", "", 20);
    const Size natural = l->getContentSize();
    EXPECT_EQ(natural, TextMetrics::measure("Hello world", "", 20));
    EXPECT_EQ(l->getStringNumLines(), 1);
    // Either word fits in 70 percent of the full width but both do not, so the text takes two
    // lines. A height of 0 lets the height follow the line count; with both dimensions set the
    // size is fixed.
    l->setDimensions(natural.width * 0.7f, 0);
    EXPECT_EQ(l->getStringNumLines(), 2);
    EXPECT_FLOAT_EQ(l->getContentSize().width, natural.width * 0.7f);
    EXPECT_FLOAT_EQ(l->getContentSize().height, 2 * l->getLineHeight());
    l->setDimensions(100, 300);
    EXPECT_EQ(l->getContentSize(), Size(100, 300));
}
