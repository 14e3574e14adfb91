/*
 * Checks how textures, sprite frames, animations and GL programs are loaded, cached, replaced and
 * dropped. The tests write small images, atlases and shaders into an asset directory, load them by
 * relative name through the shared caches, then look at the objects and at what the caches still
 * hold. Failure cases also capture the log, since a refused file has to be named there and must
 * leave nothing behind. The GL program tests run partly without a context, where sources are
 * merely kept, and partly in a headless one, where they are compiled and linked.
 */
#include <gtest/gtest.h>

#include "engine/assets/Animation.h"
#include "engine/assets/GLProgram.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Image.h"
#include "engine/render/gl/GLContext.h"
#include "../support/UiTest.h"

using namespace engine;
using testsupport::UiTest;
using Format = Texture2D::PixelFormat;

namespace {

// The cache pointers are fetched while the fixture object is constructed, which is before SetUp
// runs. They stay good as long as a reset empties these instances and does not replace them.
class AssetsTest : public UiTest {
protected:
    TextureCache* tc = TextureCache::getInstance();
    SpriteFrameCache* sfc = SpriteFrameCache::getInstance();
};

}  // namespace

TEST_F(AssetsTest, PngSizeAndFormatComeFromTheFile) {
    struct Case {
        int w, h;
        bool alpha;
        Format format;
    } cases[] = {
        {1, 1, true, Format::RGBA8888}, {37, 5, false, Format::RGB888}, {256, 128, true, Format::RGBA8888}};
    // With no format configured, an image with alpha becomes RGBA8888 and one without becomes
    // RGB888. The 37 pixel wide case has rows of 37 * 3 = 111 bytes, which is not a multiple of
    // four.
    for (const auto& c : cases) {
        const std::string name =
            png("img_" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png", c.w, c.h, c.alpha);
        Texture2D* t = tc->addImage(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->getPixelsWide(), c.w);
        EXPECT_EQ(t->getPixelsHigh(), c.h);
        EXPECT_EQ(t->hasAlpha(), c.alpha);
        EXPECT_EQ(t->getPixelFormat(), c.format);
        EXPECT_EQ(tc->addImage(name), t) << "cached by full path";
        EXPECT_EQ(tc->getTextureForKey(name), t);
    }
}

TEST_F(AssetsTest, BadImagesLoadNothing) {
    assets.write("fake.png", "not a png at all");
    LogCapture cap;
    EXPECT_EQ(tc->addImage("fake.png"), nullptr);
    EXPECT_EQ(tc->addImage("missing.png"), nullptr);
    // A failed load must not leave an entry under the file's name, or a later lookup would find
    // it.
    EXPECT_EQ(tc->getTextureCount(), 0u);
    EXPECT_TRUE(cap.contains("fake.png"));
    EXPECT_TRUE(cap.contains("missing.png"));
}

TEST_F(AssetsTest, ImagesAboveTheLargestTextureAreRefusedAtLoad) {
    // The header announces 16384x16384 while the helper is asked for just 64 rows. The refusal
    // therefore has to come from the announced size, before the pixels are decoded.
    const std::vector<unsigned char> forged = testsupport::pngWithRows(16384, 16384, 64);
    writeAsset("huge.png", std::string(forged.begin(), forged.end()));
    // Exactly the largest size, so this also pins the limit as inclusive.
    const std::vector<unsigned char> cut = testsupport::pngWithRows(kMaxTextureSize, kMaxTextureSize, 8);
    writeAsset("cut.png", std::string(cut.begin(), cut.end()));
    LogCapture cap;
    EXPECT_EQ(tc->addImage("huge.png"), nullptr);
    EXPECT_TRUE(cap.contains("huge.png is 16384x16384, above the largest texture"));
    // A size the engine draws loads, and its missing rows show when it is first drawn.
    Texture2D* t = tc->addImage("cut.png");
    ASSERT_NE(t, nullptr);
    // Loading needs the size alone. The pixels are decoded when the image is asked for, so the
    // failure comes here as a null image and a log line.
    EXPECT_EQ(t->getImage(), nullptr);
    EXPECT_TRUE(cap.contains("cannot decode"));
}

TEST_F(AssetsTest, PixelFormatSettingForPng) {
    png("a.png", 4, 4, true);
    png("o.png", 4, 4, false);
    struct Case {
        const char* config;  // nullptr: not set
        Format explicitDefault;
        Format alpha, opaque;
        unsigned alphaBits;
    } cases[] = {
        {nullptr, Format::AUTO, Format::RGBA8888, Format::RGB888, 32},
        {"rgba4444", Format::AUTO, Format::RGBA4444, Format::RGB565, 16},
        {"bogus", Format::AUTO, Format::RGBA8888, Format::RGB888, 32},
        {"rgba8888", Format::RGBA4444, Format::RGBA4444, Format::RGB565, 16},  // the explicit setting wins
    };
    // The rows run from no setting, through a valid and an unknown name, to an explicit default
    // that beats the configured one. A 16-bit choice also moves opaque images, from RGB888 to
    // RGB565.
    for (const auto& c : cases) {
        Configuration::getInstance()->clear();
        if (c.config) Configuration::getInstance()->setValue("texture.pixel_format_for_png", c.config);
        // Set for every row, because AUTO is what hands the choice back to the configuration after
        // an explicit format.
        Texture2D::setDefaultAlphaPixelFormat(c.explicitDefault);
        // The cache returns a texture it already has, in the format it was loaded with, so each
        // row needs an empty cache to see its own setting.
        tc->removeAllTextures();
        Texture2D* a = tc->addImage("a.png");
        Texture2D* o = tc->addImage("o.png");
        ASSERT_TRUE(a && o);
        EXPECT_EQ(a->getPixelFormat(), c.alpha) << (c.config ? c.config : "unset");
        EXPECT_EQ(a->getBitsPerPixel(), c.alphaBits);
        // 4 x 4 = 16 pixels, so 64 bytes at 32 bits and 32 bytes at 16 bits.
        EXPECT_EQ(a->getMemoryBytes(), 16u * c.alphaBits / 8);
        EXPECT_EQ(o->getPixelFormat(), c.opaque);
    }
}

TEST_F(AssetsTest, RemoveUnusedTexturesKeepsTexturesInUse) {
    png("kept.png", 8, 8);
    png("dropped.png", 8, 8);
    RefPtr<Sprite> sprite(Sprite::create("kept.png"));
    ASSERT_TRUE(sprite);
    ASSERT_NE(tc->addImage("dropped.png"), nullptr);
    // References waiting in the autorelease pool would make both textures look used. Once it is
    // cleared, the dropped one is held by the cache alone.
    AutoreleasePool::getInstance()->clear();
    tc->removeUnusedTextures();
    EXPECT_NE(tc->getTextureForKey("kept.png"), nullptr);
    EXPECT_EQ(tc->getTextureForKey("dropped.png"), nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 8);

    // Removal by key takes out the cache's entry even though the texture is in use. The sprite's
    // reference is then the last one.
    tc->removeTextureForKey("kept.png");
    EXPECT_EQ(tc->getTextureCount(), 0u);
    EXPECT_EQ(sprite->getTexture()->getReferenceCount(), 1u) << "the sprite still holds its texture";
}

TEST_F(AssetsTest, AtlasFormats) {
    png("sheet.png", 64, 64);
    // Each plist is put together as head + body + meta: head opens the dictionary of f.png, the
    // body fills it in the style of one format, and meta closes both it and the frames dictionary
    // before adding the metadata.
    const std::string head =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict><key>f.png</key><dict>";
    auto meta = [](int format) {
        return "</dict></dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
               "</integer><key>textureFileName</key><string>sheet.png</string></dict></dict></plist>";
    };
    // The expected values show the finer rules: format 0 takes the absolute value of a negative
    // original size, -12 becoming 12; blanks inside a rect string are accepted; and a rotated
    // frame keeps width and height as written, so {10,20} is not swapped.
    struct Case {
        std::string name, body;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    } cases[] = {
        {"format 0",
         "<key>x</key><real>1</real><key>y</key><integer>2</integer><key>width</key><integer>10</integer>"
         "<key>height</key><integer>20</integer><key>offsetX</key><real>1.5</real><key>offsetY</"
         "key><real>-2</real>"
         "<key>originalWidth</key><integer>-12</integer><key>originalHeight</key><integer>24</integer>" +
             meta(0),
         Rect(1, 2, 10, 20), false, Vec2(1.5f, -2), Size(12, 24)},
        {"format 1",
         "<key>frame</key><string>{{3,4},{5,6}}</string><key>offset</key><string>{0,1}</string>"
         "<key>sourceSize</key><string>{7,8}</string>" +
             meta(1),
         Rect(3, 4, 5, 6), false, Vec2(0, 1), Size(7, 8)},
        {"format 2 rotated",
         "<key>frame</key><string>{{ 3 , 4 },{10,20}}</string><key>offset</key><string>{0,0}</string>"
         "<key>rotated</key><true/><key>sourceColorRect</key><string>{{0,0},{10,20}}</string>"
         "<key>sourceSize</key><string>{10,20}</string>" +
             meta(2),
         Rect(3, 4, 10, 20), true, Vec2(0, 0), Size(10, 20)},
        {"format 3 rotated",
         "<key>textureRect</key><string>{{8,9},{10,11}}</string><key>textureRotated</key><true/>"
         "<key>spriteOffset</key><string>{-1,1}</string><key>spriteSourceSize</key><string>{12,13}</string>"
         "<key>aliases</key><array><string>alias.png</string></array>" +
             meta(3),
         Rect(8, 9, 10, 11), true, Vec2(-1, 1), Size(12, 13)},
    };
    for (const auto& c : cases) {
        // Every case reuses the same plist and frame name, so leftovers of the previous one could
        // otherwise answer for this one.
        sfc->removeSpriteFrames();
        assets.write("atlas.plist", head + c.body);
        ASSERT_TRUE(sfc->addSpriteFramesWithFile("atlas.plist")) << c.name;
        SpriteFrame* f = sfc->getSpriteFrameByName("f.png");
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->getRect(), c.rect) << c.name;
        EXPECT_EQ(f->isRotated(), c.rotated) << c.name;
        EXPECT_EQ(f->getOffset(), c.offset) << c.name;
        EXPECT_EQ(f->getOriginalSize(), c.original) << c.name;
        EXPECT_EQ(f->getTexture(), tc->getTextureForKey("sheet.png")) << c.name;
        sfc->removeSpriteFramesFromFile("atlas.plist");
        // A count of zero also covers any further entry the file may have added, such as one for
        // the alias in format 3.
        EXPECT_EQ(sfc->getSpriteFrameCount(), 0u) << c.name;
    }
}

TEST_F(AssetsTest, MalformedAtlasLoadsNoFrames) {
    png("sheet.png", 64, 64);
    // Builds a complete atlas around the given frames, so that a case can spoil one thing and
    // leave the rest well formed.
    auto plist = [](const std::string& frames, const std::string& format = "2",
                    const std::string& image = "sheet.png") {
        return "<plist><dict><key>frames</key><dict>" + frames +
               "</dict><key>metadata</key><dict><key>format</key><integer>" + format +
               "</integer><key>textureFileName</key><string>" + image + "</string></dict></dict></plist>";
    };
    // Placed ahead of the bad frame in several cases. A loader that stored frames while still
    // reading would leave this one behind, whereas the file has to load completely or not at all.
    const std::string good = "<key>good</key><dict><key>frame</key><string>{{0,0},{4,4}}</string></dict>";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not xml", "<plist><dict><key>frames</key>"},
        {"no frames dict", "<plist><dict><key>metadata</key><dict/></dict></plist>"},
        {"key without value", "<plist><dict><key>frames</key></dict></plist>"},
        {"bad rect", plist(good + "<key>bad</key><dict><key>frame</key><string>{{0,0},{4}}</string></dict>")},
        {"rect of words",
         plist(good + "<key>bad</key><dict><key>frame</key><string>{{a,b},{c,d}}</string></dict>")},
        {"frame not a dict", plist(good + "<key>bad</key><string>x</string>")},
        {"missing rect", plist(good + "<key>bad</key><dict><key>offset</key><string>{0,0}</string></dict>")},
        {"unknown format", plist(good, "7")},
        {"missing image", plist(good, "2", "nothere.png")},
    };
    for (const auto& c : cases) {
        assets.write("bad.plist", c.text);
        // A capture per case, since all cases use the same file name and an earlier message would
        // satisfy the check below.
        LogCapture cap;
        EXPECT_FALSE(sfc->addSpriteFramesWithFile("bad.plist")) << c.name;
        EXPECT_EQ(sfc->getSpriteFrameCount(), 0u) << c.name;
        // The file must not count as loaded either, as a failed attempt would then pass for a
        // finished one.
        EXPECT_FALSE(sfc->isSpriteFramesWithFileLoaded("bad.plist")) << c.name;
        EXPECT_TRUE(cap.contains("bad.plist")) << c.name;
    }
    EXPECT_FALSE(sfc->addSpriteFramesWithFile("absent.plist"));
}

TEST_F(AssetsTest, RemovingAFileKeepsFramesAnotherFileReplaced) {
    png("a.png", 32, 32);
    png("b.png", 32, 32);
    atlas("a.plist", "a.png", {{"shared", 0, 0, 4, 4, false}, {"onlyA", 4, 0, 4, 4, false}});
    atlas("b.plist", "b.png", {{"shared", 8, 8, 2, 2, false}});
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("a.plist"));
    // The second file takes over the name "shared", so from here on that frame belongs to b.plist.
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("b.plist"));
    sfc->removeSpriteFramesFromFile("a.plist");
    EXPECT_EQ(sfc->getSpriteFrameByName("onlyA"), nullptr);
    ASSERT_NE(sfc->getSpriteFrameByName("shared"), nullptr);
    // The rect tells the two apart: a.plist has the frame at 0,0 with size 4x4, b.plist at 8,8
    // with size 2x2.
    EXPECT_EQ(sfc->getSpriteFrameByName("shared")->getRect(), Rect(8, 8, 2, 2));

    // Once the frames are gone, the sheet's image is unused and can be freed.
    sfc->removeSpriteFramesFromFile("b.plist");
    // Frames that still wait in the pool could keep their texture referenced, so it is cleared
    // before unused textures are looked for.
    AutoreleasePool::getInstance()->clear();
    tc->removeUnusedTextures();
    EXPECT_EQ(tc->getTextureCount(), 0u);
}

// Live reload: the texture object stays, so whatever holds it shows the new file.
TEST_F(AssetsTest, ReloadedTextureReadsItsFileInPlace) {
    png("t.png", 8, 8);
    RefPtr<Sprite> sprite(Sprite::create("t.png"));
    ASSERT_TRUE(sprite);
    Texture2D* texture = sprite->getTexture();
    // Reloading goes by the full path, not by the relative name the sprite was created with.
    const std::string full = texture->getPath();
    // The new image differs in both width and height, so a size left over from the old one would
    // show.
    png("t.png", 16, 4);
    EXPECT_TRUE(tc->reloadTexture(full));
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_EQ(texture->getPixelsWide(), 16);
    EXPECT_EQ(texture->getPixelsHigh(), 4);

    writeAsset("t.png", "not a png");
    EXPECT_FALSE(tc->reloadTexture(full));
    EXPECT_EQ(texture->getPixelsWide(), 16) << "a file that does not read leaves the old texture";
    // Nothing is cached under this path, so there is no texture to reload.
    EXPECT_FALSE(tc->reloadTexture(full + ".absent"));
}

TEST_F(AssetsTest, ReloadedAtlasReplacesItsFramesOrKeepsThemWhenItDoesNotRead) {
    png("r.png", 32, 32);
    atlas("r.plist", "r.png", {{"kept", 0, 0, 4, 4, false}, {"dropped", 4, 0, 4, 4, false}});
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("r.plist"));
    // The new version covers the three possible changes: one frame moves, one is added and one
    // disappears.
    atlas("r.plist", "r.png", {{"kept", 8, 8, 2, 2, false}, {"added", 0, 8, 2, 2, false}});
    ASSERT_TRUE(sfc->reloadSpriteFramesWithFile("r.plist"));
    ASSERT_NE(sfc->getSpriteFrameByName("kept"), nullptr);
    EXPECT_EQ(sfc->getSpriteFrameByName("kept")->getRect(), Rect(8, 8, 2, 2));
    EXPECT_NE(sfc->getSpriteFrameByName("added"), nullptr);
    EXPECT_EQ(sfc->getSpriteFrameByName("dropped"), nullptr);

    // Cut off in the middle. The new text has to be read completely before the old frames are
    // given up, otherwise this failure would lose them.
    writeAsset("r.plist", "<plist><dict>");
    EXPECT_FALSE(sfc->reloadSpriteFramesWithFile("r.plist"));
    ASSERT_NE(sfc->getSpriteFrameByName("kept"), nullptr);
    EXPECT_EQ(sfc->getSpriteFrameByName("kept")->getRect(), Rect(8, 8, 2, 2));
    EXPECT_TRUE(sfc->isSpriteFramesWithFileLoaded("r.plist"));
    // Reload serves files that are already loaded; it does not load a new one.
    EXPECT_FALSE(sfc->reloadSpriteFramesWithFile("never-loaded.plist"));
}

TEST_F(AssetsTest, AnimationCacheHoldsAnimations) {
    png("sheet.png", 32, 32);
    atlas("anim.plist", "sheet.png", {{"walk/01.png", 0, 0, 8, 8, false}, {"walk/02.png", 8, 0, 8, 8, true}});
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("anim.plist"));
    Animation* a = Animation::createWithSpriteFrames(
        {sfc->getSpriteFrameByName("walk/01.png"), sfc->getSpriteFrameByName("walk/02.png")}, 0.25f);
    AnimationCache::getInstance()->addAnimation(a, "hero/config.anim");
    // After this the cache's own reference has to keep the animation alive.
    AutoreleasePool::getInstance()->clear();
    Animation* cached = AnimationCache::getInstance()->getAnimation("hero/config.anim");
    ASSERT_EQ(cached, a);
    EXPECT_EQ(cached->getFrames().size(), 2u);
    // Two frames of 0.25 s each.
    EXPECT_FLOAT_EQ(cached->getDuration(), 0.5f);
    AnimationCache::getInstance()->removeAnimation("hero/config.anim");
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("hero/config.anim"), nullptr);
}

TEST_F(AssetsTest, GlProgramIsUsableOnceBothSourcesAreRead) {
    assets.write("shader/ok.vert", "void main() {}");
    assets.write("shader/ok.frag", "void main() {}");
    assets.write("shader/empty.frag", "");
    struct Case {
        const char *vert, *frag;
        bool usable;
    } cases[] = {{"shader/ok.vert", "shader/ok.frag", true},
                 {"shader/ok.vert", "shader/empty.frag", false},
                 {"shader/none.vert", "shader/ok.frag", false}};
    for (const auto& c : cases) {
        LogCapture cap;
        GLProgram* p = GLProgram::createWithFilenames(c.vert, c.frag);
        EXPECT_EQ(p != nullptr, c.usable) << c.vert << " " << c.frag;
        // The log has to be empty exactly when the program is usable: a success stays quiet and a
        // failure says something.
        EXPECT_EQ(cap.lines().empty(), c.usable);
    }
    GLProgram* p = GLProgram::createWithFilenames("shader/ok.vert", "shader/ok.frag");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getVertexShaderSource(), "void main() {}");
    // A reset program drops out of use but the same object can be filled again, which is how a
    // holder of the pointer gets new sources.
    p->reset();
    EXPECT_FALSE(p->isUsable());
    EXPECT_TRUE(p->initWithFilenames("shader/ok.vert", "shader/ok.frag") && p->link());
}

namespace {

// Declares u_mvp, one of the uniforms whose location the link test expects to find. Neither shader
// has a time uniform, so that location has to come back as -1.
const char* const kVertex = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_mvp * a_position;
    v_texCoord = a_texCoord;
})";
// Both uniforms feed the output colour. A driver may drop a uniform that has no effect, and it
// would then no longer count as active. u_tint is a vec2, so it takes two floats.
const char* const kFragment = R"(precision mediump float;
uniform sampler2D u_texture;
uniform vec2 u_tint;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * vec4(u_tint, 1.0, 1.0);
})";

// Programs in a real OpenGL ES 2 context (Mesa's surfaceless EGL), made for each test and gone after.
class GlProgramTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        std::string error;
        // A fatal failure here makes gtest skip the test body, so the tests can rely on having a
        // context. TearDown still runs.
        ASSERT_TRUE(GLContext::createHeadless(error)) << error;
    }
    // Undone in the reverse order of SetUp, so the engine is reset after the context has gone.
    void TearDown() override {
        GLContext::destroy();
        AssetsTest::TearDown();
    }
};

}  // namespace

TEST_F(GlProgramTest, SourcesThatDoNotCompileOrLinkGiveNoProgramAndTheDriversLog) {
    assets.write("shader/good.vert", kVertex);
    assets.write("shader/good.frag", kFragment);
    // The stray operator sits on the third line, which is the 3 in the expected "0:3(" prefix.
    assets.write("shader/typo.frag",
                 "precision mediump float;\nvoid main() {\n    gl_FragColor = vec4(1.0) +;\n}\n");
    assets.write("shader/typo.vert", "void main() { gl_Position = vec4(0.0) }");
    // Compiles, but reads a varying the vertex shader never writes.
    assets.write("shader/orphan.frag",
                 "precision mediump float;\nvarying vec4 v_other;\n"
                 "void main() { gl_FragColor = v_other; }\n");
    struct Case {
        const char *vert, *frag, *line;
    } cases[] = {
        {"shader/good.vert", "shader/typo.frag", "GLProgram: cannot compile shader/typo.frag: 0:3("},
        {"shader/typo.vert", "shader/good.frag", "GLProgram: cannot compile shader/typo.vert: 0:1("},
        {"shader/good.vert", "shader/orphan.frag",
         "GLProgram: cannot link shader/good.vert + shader/orphan.frag: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frag);
        LogCapture cap;
        EXPECT_EQ(GLProgram::createWithFilenames(c.vert, c.frag), nullptr);
        ASSERT_EQ(cap.lines().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check. What follows is the driver's own wording and is left open.
        EXPECT_EQ(cap.lines()[0].rfind(c.line, 0), 0u) << cap.lines()[0];
    }

    LogCapture cap;
    GLProgram* p = GLProgram::createWithFilenames("shader/good.vert", "shader/good.frag");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_TRUE(p->isLinked());
    // The name is the shared path of the two sources without the extension.
    EXPECT_EQ(p->getName(), "shader/good");
    EXPECT_NE(p->gpu().object, 0u);
    EXPECT_GE(p->gpu().mvp, 0);
    EXPECT_GE(p->gpu().texture, 0);
    // GL reports -1 for a uniform it cannot find, while 0 is a valid location. That is why the
    // checks above accept 0.
    EXPECT_EQ(p->gpu().time, -1) << "a uniform the program does not declare";
}

TEST_F(GlProgramTest, ScriptUniformsAreCheckedAgainstTheProgramAndOutliveAContext) {
    assets.write("shader/good.vert", kVertex);
    assets.write("shader/good.frag", kFragment);
    GLProgram* p = GLProgram::createWithFilenames("shader/good.vert", "shader/good.frag");
    ASSERT_NE(p, nullptr);
    // Keeps the program alive across the change of context, paired with the release at the end.
    p->retain();
    const float tint[] = {0.25f, 0.5f};
    LogCapture cap;
    EXPECT_TRUE(p->setUniformFloat("u_tint", tint, 2));
    // Asked for twice on purpose: both calls are refused, but only the first may write to the log.
    EXPECT_FALSE(p->setUniformFloat("u_missing", tint, 1));
    EXPECT_FALSE(p->setUniformFloat("u_missing", tint, 1));
    // The array holds two floats, so the count has to be refused before any value is read.
    EXPECT_FALSE(p->setUniformFloat("u_tint", tint, 5));
    EXPECT_EQ(cap.count("GLProgram: shader/good has no active uniform u_missing"), 1u) << "once a name";
    EXPECT_EQ(cap.count("GLProgram: shader/good: u_tint takes 1 to 4 values, not 5"), 1u);
    // The refused calls leave no trace in the stored uniforms; u_tint with its two values is the
    // single entry.
    ASSERT_EQ(p->gpu().uniforms.size(), 1u);
    EXPECT_EQ(p->gpu().uniforms[0].floats, 2);
    EXPECT_EQ(p->gpu().uniforms[0].f[1], 0.5f);

    // A new context: the old program went with the old one until it is linked again, values kept.
    std::string error;
    ASSERT_TRUE(GLContext::createHeadless(error)) << error;
    EXPECT_FALSE(p->isLinked());
    EXPECT_FALSE(p->isUsable());
    // Reset, read and link again is the way back to a working program after a context change. The
    // stored uniform values have to survive all three steps.
    p->reset();
    ASSERT_TRUE(p->initWithFilenames("shader/good.vert", "shader/good.frag") && p->link());
    EXPECT_TRUE(p->isLinked());
    ASSERT_EQ(p->gpu().uniforms.size(), 1u);
    EXPECT_EQ(p->gpu().uniforms[0].f[0], 0.25f);
    p->release();
}

TEST_F(AssetsTest, WithoutAGlContextAProgramKeepsItsSourcesAndIsNotLinked) {
    // Without a context nothing compiles the sources, so text that is no shader at all is accepted
    // as long as it is not empty.
    assets.write("shader/any.vert", "not even GLSL");
    assets.write("shader/any.frag", "not even GLSL");
    GLProgram* p = GLProgram::createWithFilenames("shader/any.vert", "shader/any.frag");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isLinked());
    EXPECT_TRUE(p->isUsable());
    const float x = 1.f;
    EXPECT_TRUE(p->setUniformFloat("u_anything", &x, 1)) << "checked once the program links";
    LogCapture cap;
    // Called twice because a renderer may ask on each draw, yet the log gets a single line.
    p->noteCannotRunOn("software");
    p->noteCannotRunOn("software");
    EXPECT_EQ(cap.lines(),
              std::vector<std::string>{
                  "GLProgram: shader/any cannot run on the software renderer; drawn without it"});
}
