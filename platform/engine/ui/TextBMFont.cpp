/*
 * Draws text as one sprite per character, from either a parsed bitmap font (TextBMFont) or a plain
 * grid image (TextAtlas). BMFont::load() reads and parses a font file once and shares the result
 * through a cache keyed by path. In both widgets a change of text or source runs layoutGlyphs(),
 * which throws away the old sprites, builds new ones under _labelRenderer and reports the total
 * size to Widget. onSizeChanged() then keeps that node centred in the widget.
 */
#include "engine/ui/TextBMFont.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/UIHelper.h"

namespace engine {

namespace {

// More pages than any font tool writes are refused rather than growing the page list without end.
constexpr int kMaxPages = 64;

// The map is allocated once and never deleted, so it stays usable while other static objects are
// destroyed at exit.
std::map<std::string, std::shared_ptr<const BMFont>>& fontCache() {
    static auto* cache = new std::map<std::string, std::shared_ptr<const BMFont>>;
    return *cache;
}

// The key=value pairs of one line of the font file; values may be quoted.
std::map<std::string, std::string> pairsOf(const std::string& line, size_t from) {
    // For example, id=0 file="my font.png" gives id -> 0 and file -> my font.png. A key must touch
    // its equals sign, and a key that occurs twice keeps the last value.
    std::map<std::string, std::string> pairs;
    size_t i = from;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string key = line.substr(keyStart, i - keyStart);
        // A word without an equals sign is dropped. An empty key here means that only blanks were
        // left on the line.
        if (i >= line.size() || line[i] != '=') {
            if (key.empty()) ++i;
            continue;
        }
        ++i;
        std::string value;
        if (i < line.size() && line[i] == '"') {
            // Quoted values may hold blanks and equals signs. Without a closing quote the value
            // runs to the end of the line, and i then passes the end, which stops the loop.
            const size_t close = line.find('"', i + 1);
            const size_t end = close == std::string::npos ? line.size() : close;
            value = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            value = line.substr(start, i - start);
        }
        pairs[std::move(key)] = std::move(value);
    }
    return pairs;
}

long number(const std::map<std::string, std::string>& pairs, const char* key, long def = 0) {
    auto it = pairs.find(key);
    if (it == pairs.end() || it->second.empty()) return def;
    // Text that does not start with a number reads as 0, and "12px" reads as 12. The clamp keeps
    // huge values from the file out of the later conversions and sums.
    const long v = std::strtol(it->second.c_str(), nullptr, 10);
    return std::clamp(v, -1000000L, 1000000L);
}

// Decodes UTF-8; a malformed byte stands for itself.
std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow. ASCII and stray continuation
        // bytes get 0 and are taken as they are below, as is a sequence cut off by the end of the
        // text.
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra == 0 || i + size_t(extra) >= text.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
        // bytes. For C3 A9, C3 gives 3, and 3 * 64 + 0x29 = 233, which is U+00E9.
        char32_t cp = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((n & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (n & 0x3F);
        }
        if (!ok) {
            // Step over the lead byte alone, so the bytes after it are decoded afresh: C3 41 gives
            // C3 and then the letter A.
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

}  // namespace

// Never returns null: unknown tags and incomplete lines are skipped, and load() decides whether
// enough was found to be a font.
std::shared_ptr<BMFont> BMFont::parse(const std::string& text, const std::string& folder) {
    auto font = std::make_shared<BMFont>();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tagEnd = line.find_first_of(" \t");
        const std::string tag = line.substr(0, tagEnd);
        if (tagEnd == std::string::npos) continue;
        const auto pairs = pairsOf(line, tagEnd);
        if (tag == "common") {
            font->lineHeight = float(std::max(0L, number(pairs, "lineHeight")));
        } else if (tag == "page") {
            // The default of -1 tells a missing id from a real page 0.
            const long id = number(pairs, "id", -1);
            auto file = pairs.find("file");
            if (id < 0 || id >= kMaxPages || file == pairs.end()) continue;
            // Pages may come in any order or with gaps. If id 2 comes first, the list grows to
            // three entries and 0 and 1 stay empty until their own lines fill them.
            if (font->pages.size() <= size_t(id)) font->pages.resize(size_t(id) + 1);
            font->pages[size_t(id)] = folder + file->second;
        } else if (tag == "char") {
            const long id = number(pairs, "id", -1);
            if (id < 0) continue;
            Glyph g;
            g.rect = Rect(float(number(pairs, "x")), float(number(pairs, "y")),
                          float(std::max(0L, number(pairs, "width"))),
                          float(std::max(0L, number(pairs, "height"))));
            g.xOffset = float(number(pairs, "xoffset"));
            g.yOffset = float(number(pairs, "yoffset"));
            g.xAdvance = float(number(pairs, "xadvance"));
            // The clamp bounds the number but does not ensure that such a page exists, so
            // layoutGlyphs() checks it against the page list.
            g.page = int(std::clamp(number(pairs, "page"), 0L, long(kMaxPages - 1)));
            font->glyphs[char32_t(id)] = g;
        }
    }
    return font;
}

std::shared_ptr<const BMFont> BMFont::load(const std::string& fntFile) {
    auto& cache = fontCache();
    // A cached font is returned without looking at the file again; a changed file is noticed only
    // after purgeCache(). Failures are not stored, so a later call tries again.
    if (auto it = cache.find(fntFile); it != cache.end()) return it->second;
    auto* files = FileUtils::getInstance();
    if (fntFile.empty() || !files->isFileExist(fntFile)) {
        log("TextBMFont: font %s not found", fntFile.c_str());
        return nullptr;
    }
    const auto slash = fntFile.find_last_of('/');
    // The slash stays in the folder, so that page names can simply be appended: "fonts/a.fnt"
    // gives "fonts/".
    const std::string folder = slash == std::string::npos ? "" : fntFile.substr(0, slash + 1);
    std::shared_ptr<BMFont> font = parse(files->getStringFromFile(fntFile), folder);
    if (font->glyphs.empty() || font->pages.empty()) {
        log("TextBMFont: %s is not a bitmap font", fntFile.c_str());
        return nullptr;
    }
    cache[fntFile] = font;
    return font;
}

void BMFont::purgeCache() {
    // Widgets that already hold a font keep it through their shared pointer; the next load() of a
    // path reads its file again.
    fontCache().clear();
}

TextBMFont::TextBMFont() {
    _ignoreSize = true;
}

TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create() {
    return initialized(new TextBMFont);
}

TextBMFont* TextBMFont::create(const std::string& content, const std::string& fntFile) {
    TextBMFont* text = create();
    if (!text) return nullptr;
    text->setFntFile(fntFile);
    text->setString(content);
    return text;
}

std::string TextBMFont::getDescription() const {
    return "<TextBMFont | \"" + _text + "\">";
}

void TextBMFont::initRenderer() {
    _labelRenderer = Node::create();
    _labelRenderer->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    addProtectedChild(_labelRenderer, -1);
}

bool TextBMFont::setFntFile(const std::string& fntFile) {
    // The name is kept even if loading fails, so getFntFile() and clones still see it. An empty
    // name removes the font and counts as success.
    _fntFile = fntFile;
    _font = fntFile.empty() ? nullptr : BMFont::load(fntFile);
    layoutGlyphs();
    return _font != nullptr || fntFile.empty();
}

void TextBMFont::setString(const std::string& text) {
    _text = text;
    layoutGlyphs();
}

size_t TextBMFont::getStringLength() const {
    return Helper::getUTF8Length(_text);
}

// Rebuilds all sprites from _text and _font. Without a font the size becomes zero and nothing is
// drawn.
void TextBMFont::layoutGlyphs() {
    _labelRenderer->removeAllChildrenWithCleanup(true);
    _textSize = Size::ZERO;
    if (_font) {
        // Missing pages stay in the list as null, so that a glyph's page number still works as the
        // index.
        std::vector<Texture2D*> pages;
        for (const auto& page : _font->pages)
            pages.push_back(page.empty() ? nullptr : TextureCache::getInstance()->addImage(page));
        const std::vector<char32_t> chars = codePoints(_text);
        const int lines = 1 + int(std::count(chars.begin(), chars.end(), U'\n'));
        const float height = float(lines) * _font->lineHeight;
        // The y axis points up, so the first line starts at the full height and each newline
        // lowers top. With a line height of 20, "A\nB" is 40 high and its lines start at 40 and
        // 20.
        float pen = 0, widest = 0, top = height;
        for (char32_t c : chars) {
            if (c == U'\n') {
                widest = std::max(widest, pen);
                pen = 0;
                top -= _font->lineHeight;
                continue;
            }
            auto it = _font->glyphs.find(c);
            // A character the font lacks takes no room at all.
            if (it == _font->glyphs.end()) continue;
            const BMFont::Glyph& g = it->second;
            Texture2D* texture = size_t(g.page) < pages.size() ? pages[size_t(g.page)] : nullptr;
            // A glyph with an empty rectangle, as a space often has, or without a page image gets
            // no sprite but still advances the pen.
            if (texture && g.rect.size.width > 0 && g.rect.size.height > 0) {
                Sprite* glyph = Sprite::createWithTexture(texture, g.rect);
                if (glyph) {
                    // With the anchor at the top left, yOffset measures downwards from the top of
                    // the line.
                    glyph->setAnchorPoint(Vec2(0.f, 1.f));
                    glyph->setPosition(pen + g.xOffset, top - g.yOffset);
                    _labelRenderer->addChild(glyph);
                }
            }
            pen += g.xAdvance;
        }
        // The last line has no newline to record its width, so pen is compared once more. Empty
        // text gets height 0, although lines is 1.
        _textSize = Size(std::max(widest, pen), chars.empty() ? 0.f : height);
    }
    _labelRenderer->setContentSize(_textSize);
    updateContentSizeWithRendererSize(_textSize);
}

void TextBMFont::onSizeChanged() {
    // The node does not exist until initRenderer() has run, and a size change before that has
    // nothing to move.
    if (_labelRenderer) _labelRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

Widget* TextBMFont::createCloneInstance() {
    return TextBMFont::create();
}

void TextBMFont::copySpecialProperties(Widget* model) {
    auto* text = dynamic_cast<TextBMFont*>(model);
    if (!text) return;
    // With the font set first, a fresh clone lays out its copied text just once; the first call
    // finds no characters.
    setFntFile(text->_fntFile);
    setString(text->_text);
}

TextAtlas::TextAtlas() {
    _ignoreSize = true;
}

TextAtlas::~TextAtlas() {
    // Gives back the reference that setProperty() took.
    if (_texture) _texture->release();
}

TextAtlas* TextAtlas::create() {
    return initialized(new TextAtlas);
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    TextAtlas* text = create();
    if (text) text->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return text;
}

std::string TextAtlas::getDescription() const {
    return "<TextAtlas | \"" + _stringValue + "\">";
}

void TextAtlas::initRenderer() {
    _labelRenderer = Node::create();
    _labelRenderer->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    addProtectedChild(_labelRenderer, -1);
}

// Replaces everything in one go and lays out once at the end. The fields are stored even if the
// image fails to load, and an empty file name clears the image and counts as success.
bool TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    _charMapFile = charMapFile;
    _itemWidth = std::max(itemWidth, 0);
    _itemHeight = std::max(itemHeight, 0);
    _startCharMap = startCharMap;
    _startChar = startCharMap.empty() ? '\0' : startCharMap[0];
    Texture2D* texture = charMapFile.empty() ? nullptr : TextureCache::getInstance()->addImage(charMapFile);
    // Retain the new texture before releasing the old one: when both are the same object, the
    // reverse order could destroy it in between.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    const bool ok = texture != nullptr || charMapFile.empty();
    if (!ok) log("TextAtlas: image %s could not be loaded", charMapFile.c_str());
    _stringValue = stringValue;
    layoutGlyphs();
    return ok;
}

void TextAtlas::setString(const std::string& value) {
    _stringValue = value;
    layoutGlyphs();
}

// Each byte takes one cell, whether or not it can be drawn, so three bytes with 10 by 20 cells
// measure 30 by 20. A character of several UTF-8 bytes takes several cells.
Size TextAtlas::getVirtualRendererSize() const {
    return Size(float(_stringValue.size()) * float(_itemWidth),
                _stringValue.empty() ? 0.f : float(_itemHeight));
}

void TextAtlas::layoutGlyphs() {
    _labelRenderer->removeAllChildrenWithCleanup(true);
    const Size size = getVirtualRendererSize();
    if (_texture && _itemWidth > 0 && _itemHeight > 0) {
        const Size image = _texture->getContentSize();
        // Whole cells only: an image 165 wide with 16 wide cells has 10 columns, and the remaining
        // 5 are not used.
        const int columns = int(image.width) / _itemWidth;
        const int rows = int(image.height) / _itemHeight;
        for (size_t i = 0; i < _stringValue.size(); ++i) {
            // The casts keep bytes above 127 from turning negative where char is signed.
            const int index = int(static_cast<unsigned char>(_stringValue[i])) -
                              int(static_cast<unsigned char>(_startChar));
            // The columns test must come first, as the modulo and division below would otherwise
            // divide by zero. Skipped characters keep their cell, because positions come from i.
            if (columns <= 0 || index < 0 || index >= columns * rows) continue;
            // With '0' as the start and 4 columns, '7' has index 7 and lies in column 3 of row 1,
            // both counted from 0.
            const Rect rect(float(index % columns * _itemWidth), float(index / columns * _itemHeight),
                            float(_itemWidth), float(_itemHeight));
            if (Sprite* glyph = Sprite::createWithTexture(_texture, rect)) {
                glyph->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
                glyph->setPosition(float(i) * float(_itemWidth), 0.f);
                _labelRenderer->addChild(glyph);
            }
        }
    }
    _labelRenderer->setContentSize(size);
    updateContentSizeWithRendererSize(size);
}

void TextAtlas::onSizeChanged() {
    if (_labelRenderer) _labelRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

Widget* TextAtlas::createCloneInstance() {
    return TextAtlas::create();
}

void TextAtlas::copySpecialProperties(Widget* model) {
    auto* text = dynamic_cast<TextAtlas*>(model);
    if (!text) return;
    // The clone takes its own reference to the texture here, so either widget can be destroyed
    // first.
    setProperty(text->_stringValue, text->_charMapFile, text->_itemWidth, text->_itemHeight,
                text->_startCharMap);
}

}  // namespace engine
