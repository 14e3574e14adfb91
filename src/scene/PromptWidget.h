#pragma once

#include <tinyxml2.h>

#include <map>
#include <string>
#include <vector>

#include "core/ExtraParams.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "scene/WidgetController.h"

namespace engine {
class Layout;
}

// One line of prompt text. The size is read from the mark-up but every line is drawn at 25.
struct _StTextElement {
    std::string text;
    engine::Color3B color;
    int size = 25;
};

// A text of the prompt mark-up with the attributes of the element right around it.
class PromptHTMLNode : public engine::Ref {
public:
    static PromptHTMLNode* create();
    const std::string& getText() const { return _text; }
    void setText(const std::string& text) { _text = text; }
    bool hasAttribute(const std::string& name) const { return _attributes.count(name) != 0; }
    std::string getAttribute(const std::string& name, const std::string& fallback) const;
    const std::map<std::string, std::string>& getAttributes() const { return _attributes; }
    void setAttributes(const std::map<std::string, std::string>& attributes) { _attributes = attributes; }

private:
    PromptHTMLNode() = default;
    std::string _text;
    std::map<std::string, std::string> _attributes;
};

// The prompt's own walk: every text of the content, in document order; element names only scope
// attributes.
class PromptHTMLParser : public tinyxml2::XMLDocument {
public:
    PromptHTMLParser();
    ~PromptHTMLParser();
    PromptHTMLParser(const PromptHTMLParser&) = delete;
    PromptHTMLParser& operator=(const PromptHTMLParser&) = delete;

    // Each node comes with one reference for the caller. Malformed content gives none.
    std::vector<PromptHTMLNode*> parse(const std::string& content);

private:
    void walk(const tinyxml2::XMLElement* element);
    void clearNodes();
    std::vector<PromptHTMLNode*> _nodes;
};

// The confirmation panel "ui_prompt/ui_prompt.ExportJson": a block of coloured lines in "content_layer",
// "confirm_btn" dispatches the opener's "event_type" with its bag, "cancel_btn" just closes.
class PromptWidget : public WidgetController {
public:
    PromptWidget();

    void onLoad(ExtraParams params) override;
    void onUnload() override {}
    void onShow(ExtraParams params) override;

    void onTouchConfirm(engine::Ref* sender, int phase);
    void onTouchClose(engine::Ref* sender, int phase);

    void initWidgetData(ExtraParams params);
    std::vector<_StTextElement> parseHtml(const std::string& content, const std::string& family,
                                          const engine::Color3B& color, int size);
    int getTextHight(const std::string& text, float width, int fontSize);
    void refreshLayer(engine::Layout* panel, int total);
    static engine::Color3B stringToColor3B(const std::string& text);

    const ExtraParams& getParams() const { return _params; }

private:
    ExtraParams _params;
};
