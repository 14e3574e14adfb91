#pragma once

#include <functional>
#include <string>

#include "engine/nodes/TextMetrics.h"
#include "engine/ui/Widget.h"

namespace engine {

class Label;

// An editable line of text. It shows the place holder while empty and, in password mode, one style
// character per character typed. With a maximum length on, longer text is cut to that many
// characters (whole UTF-8 characters).
class TextField : public Widget {
public:
    enum class EventType { ATTACH_WITH_IME = 0, DETACH_WITH_IME = 1, INSERT_TEXT = 2, DELETE_BACKWARD = 3 };
    using TextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);
    static TextField* createInstance() { return create(); }
    ~TextField() override;
    bool init() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "TextFieldReader"; }

    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    size_t getStringLength() const;
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setPlaceHolderColor(const Color4B& color);
    void setTextColor(const Color4B& color);
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length);
    int getMaxLength() const { return _maxLength; }
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const { return _passwordEnabled; }
    // The first character of `style` stands for each character of a password.
    void setPasswordStyleText(const std::string& style);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    void setTextAreaSize(const Size& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);

    // Typing: text appended (within the maximum length) and one character taken back. Each tells the
    // listener.
    void insertText(const std::string& text);
    void deleteBackward();
    void addEventListener(TextFieldCallback callback) { _textFieldCallback = std::move(callback); }

    // The keyboard types into one field at a time. A tap on a field attaches it (the field that had the
    // keyboard is detached first); a touch that begins outside it, Enter, or a call detaches it. Each
    // change tells the field's listener; a field that leaves the scene loses the keyboard silently.
    void attachWithIME();
    void detachWithIME();
    bool isAttachedWithIME() const { return s_attached == this; }
    static TextField* getAttachedWithIME() { return s_attached; }
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onExit() override;

    // What the field shows now (the text, its mask or the place holder).
    const std::string& getDisplayedText() const;
    Label* getLabelRenderer() const { return _labelRenderer; }
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    TextField();
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    void releaseUpEvent() override;
    void updateLabel();
    void emit(EventType type);

    Label* _labelRenderer = nullptr;  // a protected child
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    float _fontSize = 20.f;
    bool _maxLengthEnabled = false;
    int _maxLength = 10;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    Size _textAreaSize;
    Color4B _textColor{255, 255, 255, 255};
    Color4B _placeHolderColor{127, 127, 127, 255};
    TextFieldCallback _textFieldCallback;

    static TextField* s_attached;  // not retained: a field drops it when it leaves the scene or dies
};

}  // namespace engine
