/*
 * Turns a list of text, image, custom node and line break elements into positioned child nodes,
 * one renderer per piece. Edits only change the element list and set _formatTextDirty; formatText
 * does the work when a visit, onEnter, getPieces or getLineCount next asks for it. It feeds the
 * elements in order to a LineBuilder, which settles x and the line number. Once all lines are
 * known, a second pass settles line heights, the widget's size and each y. Elements are reference
 * counted and may be shared between widgets, while the pieces belong to one layout and are rebuilt
 * by the next.
 */
#include "engine/ui/RichText.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/TextMetrics.h"

namespace engine {

// The strings come by value and are moved into the members, so each one passed through create is
// copied once.
RichElementText::RichElementText(int tag, const Color3B& color, uint8_t opacity, std::string text,
                                 std::string fontName, float fontSize)
    : RichElement(Type::TEXT, tag, color, opacity),
      _text(std::move(text)),
      _fontName(std::move(fontName)),
      _fontSize(fontSize) {}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity,
                                         const std::string& text, const std::string& fontName,
                                         float fontSize) {
    return autoreleased(new RichElementText(tag, color, opacity, text, fontName, fontSize));
}

RichElementImage::RichElementImage(int tag, const Color3B& color, uint8_t opacity, std::string filePath)
    : RichElement(Type::IMAGE, tag, color, opacity), _filePath(std::move(filePath)) {}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath) {
    return autoreleased(new RichElementImage(tag, color, opacity, filePath));
}

RichElementCustomNode::RichElementCustomNode(int tag, const Color3B& color, uint8_t opacity, Node* node)
    : RichElement(Type::CUSTOM, tag, color, opacity), _customNode(node) {
    // This reference keeps the node alive while formatText takes it out of the widget and puts it
    // back. A null node is accepted here and passed over in the layout.
    if (_customNode) _customNode->retain();
}

RichElementCustomNode::~RichElementCustomNode() {
    if (_customNode) _customNode->release();
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* node) {
    return autoreleased(new RichElementCustomNode(tag, color, opacity, node));
}

RichElementNewLine* RichElementNewLine::create(int tag, const Color3B& color, uint8_t opacity) {
    return autoreleased(new RichElementNewLine(tag, color, opacity));
}

namespace {

// Collects pieces into lines, wrapping at maxWidth (none when 0).
class LineBuilder {
public:
    // There is at least one line from the start, so lines().back() can be used at any time.
    explicit LineBuilder(float maxWidth) : _maxWidth(maxWidth) { _lines.emplace_back(); }

    bool wraps() const { return _maxWidth > 0; }
    // Goes negative after an item wider than the whole line, so users of it must cope with less
    // than zero.
    float room() const { return _maxWidth - _x; }
    bool lineEmpty() const { return _lines.back().empty(); }
    void newLine() {
        _lines.emplace_back();
        _x = 0;
    }
    // Sets only the line number and x; y stays 0 until formatText knows the height of every line.
    // Nothing is checked against the width here, so callers make room first.
    void add(RichText::Piece piece) {
        piece.line = int(_lines.size()) - 1;
        piece.rect.origin.x = _x;
        _x += piece.rect.size.width;
        _lines.back().push_back(std::move(piece));
    }
    // Items that do not fit the rest of a non-empty line start the next one.
    void makeRoomFor(float width) {
        // The small tolerance keeps rounding in the summed widths from pushing out an item that
        // fits exactly. On an empty line nothing moves, because a new line would offer no more
        // room; a too wide item stays there and sticks out.
        if (wraps() && !lineEmpty() && width > room() + 0.001f) newLine();
    }
    std::vector<std::vector<RichText::Piece>>& lines() { return _lines; }

private:
    float _maxWidth;
    float _x = 0;
    std::vector<std::vector<RichText::Piece>> _lines;
};

// A first guess at the bytes a line of `room` points can hold (glyphs a tenth of the font size wide,
// 4 bytes each), so a long run is measured a line at a time.
size_t maxLineBytes(float room, const RichElementText& e) {
    // With font size 20 and 200 points of room, narrowest is 2, so the guess is (100 + 2) * 4 =
    // 408 bytes. The 0.5 floor keeps the divisor above zero for tiny fonts.
    const float narrowest = std::max(e.getFontSize() * 0.1f, 0.5f);
    return size_t(std::max(room, 0.f) / narrowest + 2) * 4;
}

size_t firstCharLength(const std::string& s) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting them after the first byte keeps
    // a character whole. The result is at least 1, which lets the wrapping loop move on.
    size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Each line measures only as much of the rest as fits it, so a long run costs one walk over its text.
void addTextSegment(LineBuilder& lb, const RichElementText& e, const std::string& text) {
    const float height = TextMetrics::lineHeight(e.getFontName(), e.getFontSize());
    // A part fitPrefix measured keeps that width (the same walk lineWidth makes), so it is measured once.
    auto emit = [&](const std::string& part, const float* measured) {
        Label* label = measured ? Label::createMeasuredLine(part, e.getFontName(), e.getFontSize(), *measured)
                                : Label::createWithSystemFont(part, e.getFontName(), e.getFontSize());
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        label->setColor(e.getColor());
        label->setOpacity(e.getOpacity());
        const float width =
            measured ? *measured : TextMetrics::lineWidth(part, e.getFontName(), e.getFontSize());
        // The piece keeps the run's own height; formatText later lines it up with taller
        // neighbours at the bottom edge.
        lb.add({0, e.getTag(), RichElement::Type::TEXT, part, Rect(0, 0, width, height), label});
    };
    size_t at = 0;
    while (at < text.size()) {
        // Without a wrap width the whole segment is one piece, whatever its length.
        if (!lb.wraps()) {
            emit(text.substr(at), nullptr);
            return;
        }
        // A slice that fits whole may have been cut short: widen it until the line overflows inside it.
        std::string rest;
        size_t n = 0;
        float width = 0;
        // Starts from the guess and doubles it, say 408 and then 816 bytes. It stops when the fit
        // ends inside the slice or the slice reaches the end of the text; before that, a full fit
        // says nothing about where the line ends.
        for (size_t limit = maxLineBytes(lb.room(), e);; limit *= 2) {
            rest = text.substr(at, limit);
            n = TextMetrics::fitPrefix(rest, e.getFontName(), e.getFontSize(), lb.room(), true, &width);
            if (n < rest.size() || at + rest.size() >= text.size()) break;
        }
        // Everything left fits. The line stays open, so the next element continues right behind
        // this text.
        if (n == text.size() - at) {
            emit(text.substr(at), &width);
            return;
        }
        const float* measured = &width;
        // Nothing fits in the room left. On a line that already has pieces, the same text is tried
        // again with a full line's room.
        if (n == 0) {
            if (!lb.lineEmpty()) {
                lb.newLine();
                continue;
            }
            n = firstCharLength(rest);  // a line holds at least one character
            // width was measured for an empty prefix, so the forced character has to be measured
            // afresh.
            measured = nullptr;
        }
        emit(text.substr(at, n), measured);
        at += n;
        lb.newLine();
    }
}

void addText(LineBuilder& lb, const RichElementText& e) {
    const std::string& text = e.getText();
    size_t begin = 0;
    while (true) {
        // Each feed ends a line, and empty segments add no piece: "a\n\nb" gives a line with "a",
        // an empty line and a line with "b".
        const size_t feed = text.find('\n', begin);
        addTextSegment(lb, e,
                       text.substr(begin, feed == std::string::npos ? std::string::npos : feed - begin));
        if (feed == std::string::npos) return;
        lb.newLine();
        begin = feed + 1;
    }
}

void addNode(LineBuilder& lb, const RichElement& e, Node* node, const std::string& what) {
    // Uses the scaled size, as that is the space the node takes up on the line.
    const Size size(node->getContentSize().width * node->getScaleX(),
                    node->getContentSize().height * node->getScaleY());
    lb.makeRoomFor(size.width);
    // With the anchor at the bottom left, the origin of the piece's rect can serve directly as the
    // node's position.
    node->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    lb.add({0, e.getTag(), e.getType(), what, Rect(Vec2::ZERO, size), node});
}

}  // namespace

RichText::RichText() = default;

RichText::~RichText() {
    for (RichElement* e : _richElements) e->release();
}

RichText* RichText::create() {
    return initialized(new RichText);
}

bool RichText::init() {
    return Widget::init();
}

std::string RichText::getDescription() const {
    return "<RichText | name = " + _name + ">";
}

// Takes a reference for each entry, so an element inserted twice is held twice. The index is
// clamped: with 4 elements, -3 inserts at the front and 9 at the end. Null is ignored.
void RichText::insertElement(RichElement* element, int index) {
    if (!element) return;
    element->retain();
    const auto pos = std::clamp<ptrdiff_t>(index, 0, ptrdiff_t(_richElements.size()));
    _richElements.insert(_richElements.begin() + pos, element);
    _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element) {
    insertElement(element, int(_richElements.size()));
}

void RichText::removeElement(int index) {
    if (index < 0 || size_t(index) >= _richElements.size()) return;
    _richElements[size_t(index)]->release();
    _richElements.erase(_richElements.begin() + index);
    _formatTextDirty = true;
}

// Drops the first match only; an element that is not in the list changes nothing.
void RichText::removeElement(RichElement* element) {
    auto it = std::find(_richElements.begin(), _richElements.end(), element);
    if (it != _richElements.end()) removeElement(int(it - _richElements.begin()));
}

void RichText::removeAllElements() {
    for (RichElement* e : _richElements) e->release();
    _richElements.clear();
    _formatTextDirty = true;
}

void RichText::setVerticalSpace(float space) {
    _verticalSpace = space;
    _formatTextDirty = true;
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    _ignoreSize = ignore;
    _formatTextDirty = true;
}

void RichText::onSizeChanged() {
    // A size change that arrives while formatText runs comes from the layout itself and must not
    // ask for another one.
    if (!_formatting) _formatTextDirty = true;
}

// The reference shows the current layout; the next formatting clears and refills the same vector,
// so don't hold on to its pieces.
const std::vector<RichText::Piece>& RichText::getPieces() {
    formatText();
    return _pieces;
}

int RichText::getLineCount() {
    formatText();
    return _lineCount;
}

void RichText::onVisit() {
    // Comes before the base visit, so that the children visited are those of the new layout.
    formatText();
    Widget::onVisit();
}

void RichText::onEnter() {
    formatText();
    Widget::onEnter();
}

void RichText::formatText() {
    if (!_formatTextDirty || _formatting) return;
    _formatting = true;
    // The old renderers go first, which also leaves custom nodes without a parent, ready to be
    // placed again.
    for (const Piece& p : _pieces) removeProtectedChild(p.renderer, true);
    _pieces.clear();

    const bool wrap = !_ignoreSize && _customSize.width > 0;
    LineBuilder lb(wrap ? _customSize.width : 0.f);
    for (RichElement* e : _richElements) {
        switch (e->getType()) {
            case RichElement::Type::TEXT:
                addText(lb, *static_cast<RichElementText*>(e));
                break;
            case RichElement::Type::IMAGE: {
                const auto* image = static_cast<RichElementImage*>(e);
                Sprite* sprite = Sprite::create(image->getFilePath());
                // A failed image is logged and takes no space; the remaining elements are still
                // laid out.
                if (!sprite) {
                    log("RichText: image %s could not be loaded", image->getFilePath().c_str());
                    break;
                }
                sprite->setColor(e->getColor());
                sprite->setOpacity(e->getOpacity());
                addNode(lb, *e, sprite, image->getFilePath());
                break;
            }
            // Unlike images and text, a custom node keeps its own color and opacity; the element's
            // values are not applied.
            case RichElement::Type::CUSTOM: {
                Node* node = static_cast<RichElementCustomNode*>(e)->getCustomNode();
                if (!node || (node->getParent() && node->getParent() != this)) break;  // shown elsewhere
                if (node->getParent() == this) removeProtectedChild(node, false);
                addNode(lb, *e, node, "");
                break;
            }
            case RichElement::Type::NEWLINE:
                lb.newLine();
                break;
        }
    }

    // Lines stack from the top; items of a line share its bottom edge.
    auto& lines = lb.lines();
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // a final break opens no visible line
    std::vector<float> heights;
    float total = 0, widest = 0, lastHeight = 0;
    for (const auto& line : lines) {
        float h = 0, w = 0;
        for (const Piece& p : line) {
            h = std::max(h, p.rect.size.height);
            // Pieces are stored from left to right, so the last one's right edge is the line's
            // width.
            w = p.rect.getMaxX();
        }
        if (line.empty()) h = lastHeight;  // an empty line is as tall as the one before
        lastHeight = h;
        heights.push_back(h);
        total += h;
        widest = std::max(widest, w);
    }
    if (lines.size() == 1 && lines.front().empty()) total = 0;
    // The space goes between lines only: heights 20 and 30 with a space of 5 make 55.
    if (heights.size() > 1) total += _verticalSpace * float(heights.size() - 1);

    // When wrapping, the width is the set one even if every line is shorter. A set height is kept
    // too, and lines that need more continue below y = 0.
    const Size size(wrap ? _customSize.width : widest,
                    (!_ignoreSize && _customSize.height > 0) ? _customSize.height : total);
    Node::setContentSize(size);
    // y grows upwards, so lines are placed downwards from the top edge. With height 55, lines of
    // 20 and 30 and a space of 5, the bottoms are 35 and 0.
    float top = size.height;
    for (size_t i = 0; i < lines.size(); ++i) {
        const float bottom = top - heights[i];
        for (Piece& p : lines[i]) {
            p.rect.origin.y = bottom;
            p.renderer->setPosition(p.rect.origin);
            addProtectedChild(p.renderer, 0);
            _pieces.push_back(std::move(p));
        }
        top = bottom - _verticalSpace;
    }
    // A lone line break also counts as no lines: it opens a second empty line, which was dropped
    // above, leaving one empty line.
    _lineCount = (lines.size() == 1 && lines.front().empty()) ? 0 : int(lines.size());
    _formatTextDirty = false;
    _formatting = false;
}

Widget* RichText::createCloneInstance() {
    return RichText::create();
}

void RichText::copySpecialProperties(Widget* model) {
    auto* rich = dynamic_cast<RichText*>(model);
    if (!rich) return;
    setVerticalSpace(rich->_verticalSpace);
    // Each insertion takes its own reference, so the elements outlive the model. A custom node has
    // one parent, so it is left out here while the model shows it.
    for (RichElement* e : rich->_richElements) pushBackElement(e);
}

}  // namespace engine
