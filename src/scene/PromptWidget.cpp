/*
 * Turns a short piece of mark-up into coloured labels stacked in the prompt's content layer, and
 * answers its two buttons. onLoad hooks up the buttons and passes the opener's parameters to
 * initWidgetData, which keeps them for the confirm button. The content then goes through
 * PromptHTMLParser to a list of nodes, through parseHtml to plain line records, and through
 * getTextHight and refreshLayer to sized and placed labels. Nodes are reference counted: the
 * parser and the caller of parse() each hold one reference and give up their own.
 */
#include "scene/PromptWidget.h"

#include <cmath>

#include "data/StringHelper.h"
#include "engine/base/Log.h"
#include "engine/nodes/TextMetrics.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "script/ScriptHelper.h"
#include "ui/RichTextHelper.h"

namespace {

constexpr int kFontSize = 25;
const engine::Color3B kDefaultColor{255, 237, 202};
const char* const kPromptName = "ui_prompt/ui_prompt.ExportJson";

}  // namespace

PromptHTMLNode* PromptHTMLNode::create() {
    return engine::autoreleased(new PromptHTMLNode);
}

// An attribute that is present but empty comes back as an empty string; the fallback is only for a
// missing name.
std::string PromptHTMLNode::getAttribute(const std::string& name, const std::string& fallback) const {
    auto it = _attributes.find(name);
    return it == _attributes.end() ? fallback : it->second;
}

PromptHTMLParser::PromptHTMLParser() : tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE) {}

PromptHTMLParser::~PromptHTMLParser() {
    clearNodes();
}

void PromptHTMLParser::clearNodes() {
    for (PromptHTMLNode* node : _nodes) node->release();
    _nodes.clear();
}

std::vector<PromptHTMLNode*> PromptHTMLParser::parse(const std::string& content) {
    // Runs before the checks, so content rejected as empty or malformed does not leave the
    // previous call's nodes behind.
    clearNodes();
    if (content.empty() || !markupAmpersandsValid(content)) return {};
    const std::string doc = buildMarkupDocument(content, "data");
    // Nesting beyond tinyxml2's element depth limit is a parse error as well.
    if (Parse(doc.c_str(), doc.size()) != tinyxml2::XML_SUCCESS) return {};
    if (const tinyxml2::XMLElement* root = FirstChildElement()) walk(root);
    // Each node now has two references, the one walk() took for _nodes and the caller's, so the
    // result outlives both the parser and the next parse().
    std::vector<PromptHTMLNode*> result = _nodes;
    for (PromptHTMLNode* node : result) node->retain();
    return result;
}

// Goes depth first and adds one node per text: a, then an element holding c, then d gives the
// three nodes a, c, d. Attributes come from the direct parent alone, so a colour set on an outer
// element does not reach text inside a nested one.
void PromptHTMLParser::walk(const tinyxml2::XMLElement* element) {
    for (const tinyxml2::XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const tinyxml2::XMLElement* e = child->ToElement()) {
            engine::log("element-child:%s", e->Name());
            walk(e);
        } else if (const tinyxml2::XMLText* t = child->ToText()) {
            engine::log("text-child:%s", t->Value());
            std::map<std::string, std::string> attributes;
            for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
                attributes[a->Name()] = a->Value();
            PromptHTMLNode* node = PromptHTMLNode::create();
            node->setText(t->Value());
            node->setAttributes(attributes);
            // create() hands back an autoreleased node; without this the pool would free it while
            // _nodes still points to it.
            node->retain();
            _nodes.push_back(node);
        }
    }
}

PromptWidget::PromptWidget() {
    registerEvent(EVENT_SHOW_PROMPT_WIDGET, [this](ExtraParams params) { show(params); });
    registerEvent(EVENT_HIDE_PROMPT_WIDGET, [this](ExtraParams params) { hide(params); });
}

void PromptWidget::onLoad(ExtraParams params) {
    // The panel may outlive us in the scene graph; its buttons then no longer reach this controller.
    std::weak_ptr<const void> alive = lifetime();
    registerTouchHandler("confirm_btn", [this, alive](engine::Ref* sender, int phase) {
        if (!alive.expired()) onTouchConfirm(sender, phase);
    });
    registerTouchHandler("cancel_btn", [this, alive](engine::Ref* sender, int phase) {
        if (!alive.expired()) onTouchClose(sender, phase);
    });
    initWidgetData(params);
}

void PromptWidget::onShow(ExtraParams) {
    ScriptHelper::executeGlobalFunc(ScriptHelper::kGuideShowFunction, this, kPromptName, "WidgetController");
}

void PromptWidget::onTouchConfirm(engine::Ref*, int phase) {
    if (phase != static_cast<int>(engine::Widget::TouchEventType::ENDED)) return;
    // The handlers below may hide the prompt or even destroy the scene manager that owns it.
    engine::RefPtr<PromptWidget> self(this);
    const ExtraParams params = _params;
    const int event = params.getIntValue("event_type");
    engine::log("__cancel_lv__%d", event);
    // The opener's event goes out before the hide event, so its handler runs ahead of the prompt's
    // own closing.
    dispatchEvent(static_cast<EventType>(event), params);
    dispatchEvent(EVENT_HIDE_PROMPT_WIDGET);
    if (event == EVENT_BUILDER_UP_PROMT_WIDGET)
        ScriptHelper::executeGlobalFunc(ScriptHelper::kGuideShowFunction, this,
                                        "ui_buildworker/ui_buildworker_new.ExportJson", "WidgetController");
    playSoundEffect("sounds/UI_Click.mp3");
}

void PromptWidget::onTouchClose(engine::Ref*, int phase) {
    if (phase != static_cast<int>(engine::Widget::TouchEventType::ENDED)) return;
    // A handler of the hide event may drop the last other reference to this controller, and the
    // sound call below still needs it.
    engine::RefPtr<PromptWidget> self(this);
    dispatchEvent(EVENT_HIDE_PROMPT_WIDGET);
    playSoundEffect("sounds/UI_Return.mp3");
}

void PromptWidget::initWidgetData(ExtraParams params) {
    // Stored before the panel check, so the confirm button has its event type even when the layout
    // lacks the content layer.
    _params = params;
    const std::string content = params.getStringValue("content");
    auto* panel = dynamic_cast<engine::Layout*>(findWidget("content_layer"));
    if (!panel) return;
    const float width = panel->getContentSize().width;
    int total = 0;
    for (const _StTextElement& line : parseHtml(content, "", kDefaultColor, kFontSize)) {
        engine::Text* label = engine::Text::create(line.text, "", kFontSize);
        label->setAnchorPoint(engine::Vec2(0, 0));
        label->setTextColor(engine::Color4B{line.color.r, line.color.g, line.color.b, 255});
        label->setTextHorizontalAlignment(engine::TextHAlignment::CENTER);
        label->ignoreContentAdaptWithSize(false);
        // The whole-number height is both the label's size and its share of total, so
        // refreshLayer, which adds up the same heights, ends exactly at the block's bottom edge.
        const int h = getTextHight(line.text, width, kFontSize);
        label->setContentSize(engine::Size(width, static_cast<float>(h)));
        label->setTextAreaSize(engine::Size(width, static_cast<float>(h)));
        panel->addChild(label);
        total += h;
    }
    refreshLayer(panel, total);
}

std::vector<_StTextElement> PromptWidget::parseHtml(const std::string& content, const std::string&,
                                                    const engine::Color3B& color, int size) {
    std::vector<_StTextElement> lines;
    PromptHTMLParser parser;
    for (PromptHTMLNode* node : parser.parse(content)) {
        _StTextElement line;
        line.text = node->getText();
        line.color = node->hasAttribute("color") ? stringToColor3B(node->getAttribute("color", "")) : color;
        line.size = node->hasAttribute("size") ? stringToInt(node->getAttribute("size", "")) : size;
        lines.push_back(line);
        // Gives back the caller's reference from parse(); the record above holds its own copies,
        // and the parser's destructor drops the other reference.
        node->release();
    }
    return lines;
}

// Estimates the wrapped height from the unwrapped size: a text 900 wide and 30 high in a panel 400
// wide needs ceil(2.25) = 3 lines, so 3 * 30 + 3 = 93.
int PromptWidget::getTextHight(const std::string& text, float width, int fontSize) {
    const auto size = static_cast<float>(fontSize);
    const engine::Size measured = engine::TextMetrics::measure(text, "", size);
    const float tw = measured.width;
    const float th = measured.height;
    // A panel without width cannot wrap: the text stays one line instead of dividing by zero.
    const double lines = width > 0 ? std::ceil(double(tw) / double(width)) : 1.0;
    return static_cast<int>(lines * th) + 3;
}

void PromptWidget::refreshLayer(engine::Layout* panel, int total) {
    if (!panel) return;
    const int height = static_cast<int>(panel->getContentSize().height);
    // Centres the block and stacks it downwards, with y measured from the bottom. For height 200
    // and lines of 33 and 63, total is 96 and offset 52, so the first line sits at 52 + 96 - 33 =
    // 115 and the second at 52. A block taller than the panel gets a negative offset and sticks
    // out evenly at both ends.
    const int offset = (height - total) / 2;
    int acc = 0;
    for (engine::Node* child : panel->getChildren()) {
        acc += static_cast<int>(child->getContentSize().height);
        child->setPositionY(static_cast<float>(offset + total - acc));
    }
}

engine::Color3B PromptWidget::stringToColor3B(const std::string& text) {
    // The leading :: picks the global function; without it this method would call itself forever.
    return ::stringToColor3B(text);
}
