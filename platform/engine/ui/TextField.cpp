/*
 * Holds a UTF-8 string and mirrors it into a child label, with a character limit, a password mask
 * and a place holder. The text, font, colour and password setters store their value and go through
 * updateLabel, which chooses what to show and passes the label's size on to the widget. Typed
 * input changes the end of the text through insertText and deleteBackward, which then tell the
 * listener. The shared s_attached names the field that has the keyboard: a tap sets it; a touch
 * elsewhere, an exit or destruction clears it. init must run before the setters, because it
 * creates the label they write to.
 */
#include "engine/ui/TextField.h"

#include <algorithm>

#include "engine/nodes/Label.h"
#include "engine/ui/UIHelper.h"

namespace engine {

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so any other byte starts a
// character.
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The byte length of the first `chars` characters of `text`.
size_t prefixBytes(const std::string& text, size_t chars) {
    // Stops at the lead byte of the character after the last one wanted. For "éa" and 1, byte 0 is
    // counted, byte 1 is a continuation, and byte 2 stops the loop, giving 2. Zero characters give
    // 0, and a text that is too short gives its whole size.
    size_t i = 0;
    for (size_t seen = 0; i < text.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(text[i])) && seen++ == chars) break;
    }
    return i;
}

}  // namespace

TextField* TextField::s_attached = nullptr;

TextField::TextField() {
    // Makes the content size follow the label rather than the size set by the caller.
    _ignoreSize = true;
}

TextField::~TextField() {
    // The pointer is not retained, so a dying field must clear it or getAttachedWithIME would
    // return a dangling one.
    if (s_attached == this) s_attached = nullptr;
}

TextField* TextField::create() {
    return initialized(new TextField);
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    TextField* field = create();
    if (!field) return nullptr;
    field->setFontName(fontName);
    field->setFontSize(fontSize);
    field->setPlaceHolder(placeholder);
    return field;
}

bool TextField::init() {
    // The base init calls initRenderer, so the label exists only after this line.
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    _labelRenderer->setSystemFontSize(_fontSize);
    updateLabel();
    return true;
}

std::string TextField::getDescription() const {
    return "<TextField | name = " + _name + ">";
}

void TextField::initRenderer() {
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, -1);
}

size_t TextField::getStringLength() const {
    return Helper::getUTF8Length(_text);
}

void TextField::setString(const std::string& text) {
    _text = text;
    // prefixBytes never exceeds the text's size, so this can only shorten it. With a limit of 3,
    // "héllo" keeps 4 bytes, "hél".
    if (_maxLengthEnabled) _text.resize(prefixBytes(_text, size_t(_maxLength)));
    updateLabel();
}

void TextField::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    updateLabel();
}

void TextField::setPlaceHolderColor(const Color4B& color) {
    _placeHolderColor = color;
    updateLabel();
}

void TextField::setTextColor(const Color4B& color) {
    _textColor = color;
    updateLabel();
}

void TextField::setFontSize(float size) {
    _fontSize = size;
    _labelRenderer->setSystemFontSize(size);
    updateLabel();
}

void TextField::setFontName(const std::string& name) {
    _fontName = name;
    _labelRenderer->setSystemFontName(name);
    updateLabel();
}

void TextField::setMaxLengthEnabled(bool enabled) {
    _maxLengthEnabled = enabled;
    // Setting the text again applies the limit to what is already there. Characters cut this way
    // do not come back when the limit is turned off.
    setString(_text);
}

void TextField::setMaxLength(int length) {
    // A negative length counts as 0, which keeps the later conversion to size_t from turning it
    // into a huge limit.
    _maxLength = std::max(length, 0);
    setString(_text);
}

void TextField::setPasswordEnabled(bool enabled) {
    _passwordEnabled = enabled;
    updateLabel();
}

void TextField::setPasswordStyleText(const std::string& style) {
    // One character only; an empty style keeps the one in use.
    if (style.empty()) return;
    _passwordStyleText = style.substr(0, prefixBytes(style, 1));
    updateLabel();
}

void TextField::setTextAreaSize(const Size& size) {
    _textAreaSize = size;
    _labelRenderer->setDimensions(size.width, size.height);
    updateLabel();
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    _labelRenderer->setHorizontalAlignment(alignment);
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    _labelRenderer->setVerticalAlignment(alignment);
}

void TextField::insertText(const std::string& text) {
    if (text.empty()) return;
    std::string added = text;
    if (_maxLengthEnabled) {
        const size_t have = getStringLength();
        // The sizes are unsigned, so the comparison guards the subtraction from wrapping. With a
        // limit of 10 and 8 characters present, "abcd" is cut to "ab"; with no room left nothing
        // changes and no event is sent.
        const size_t room = size_t(_maxLength) > have ? size_t(_maxLength) - have : 0;
        added.resize(prefixBytes(added, room));
        if (added.empty()) return;
    }
    _text += added;
    updateLabel();
    emit(EventType::INSERT_TEXT);
}

void TextField::deleteBackward() {
    if (_text.empty()) return;
    // Steps back from the last byte to the lead byte of its character, so a multi-byte character
    // goes as a whole: "aé" is 3 bytes, cut moves from 2 to 1, and "a" remains.
    size_t cut = _text.size() - 1;
    while (cut > 0 && isContinuation(static_cast<unsigned char>(_text[cut]))) --cut;
    _text.resize(cut);
    updateLabel();
    emit(EventType::DELETE_BACKWARD);
}

void TextField::releaseUpEvent() {
    // The touch and click listeners run inside the base call and may release this field, which is
    // still needed afterwards.
    RefPtr<Widget> keep(this);
    Widget::releaseUpEvent();
    // A tap asks for the keyboard; the platform's keyboard (or the host) then types into the field.
    attachWithIME();
}

void TextField::attachWithIME() {
    if (s_attached == this) return;
    RefPtr<Widget> keep(this);
    // The old field's listener hears DETACH_WITH_IME before this one's hears ATTACH_WITH_IME, and
    // no field is attached in between.
    if (s_attached) s_attached->detachWithIME();
    s_attached = this;
    emit(EventType::ATTACH_WITH_IME);
}

void TextField::detachWithIME() {
    if (s_attached != this) return;
    RefPtr<Widget> keep(this);
    // Cleared before the event, so the listener already sees the field as detached and may attach
    // a field again.
    s_attached = nullptr;
    emit(EventType::DETACH_WITH_IME);
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    // The base method's own guard ends when it returns, but _hitted is read after that.
    RefPtr<Widget> keep(this);
    const bool taken = Widget::onTouchBegan(touch, event);
    // A touch elsewhere puts the keyboard away, as on the phone.
    if (!_hitted && isAttachedWithIME()) detachWithIME();
    return taken;
}

void TextField::onExit() {
    if (s_attached == this) s_attached = nullptr;
    Widget::onExit();
}

void TextField::emit(EventType type) {
    if (_textFieldCallback) _textFieldCallback(this, type);
}

const std::string& TextField::getDisplayedText() const {
    return _labelRenderer->getString();
}

// The place holder is never masked, and a password shows one style character per character, not
// per byte: "né" gives "**".
void TextField::updateLabel() {
    if (!_labelRenderer) return;
    if (_text.empty()) {
        _labelRenderer->setTextColor(_placeHolderColor);
        _labelRenderer->setString(_placeHolder);
    } else {
        _labelRenderer->setTextColor(_textColor);
        if (_passwordEnabled) {
            std::string mask;
            for (size_t n = getStringLength(); n > 0; --n) mask += _passwordStyleText;
            _labelRenderer->setString(mask);
        } else {
            _labelRenderer->setString(_text);
        }
    }
    updateContentSizeWithRendererSize(_labelRenderer->getContentSize());
}

Size TextField::getVirtualRendererSize() const {
    return _labelRenderer ? _labelRenderer->getContentSize() : Size::ZERO;
}

Node* TextField::getVirtualRenderer() {
    return _labelRenderer;
}

void TextField::onSizeChanged() {
    // Keeps the label in the middle of the content box whenever the box changes.
    if (_labelRenderer) _labelRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

Widget* TextField::createCloneInstance() {
    return TextField::create();
}

void TextField::copySpecialProperties(Widget* model) {
    auto* field = dynamic_cast<TextField*>(model);
    if (!field) return;
    setFontName(field->_fontName);
    setFontSize(field->_fontSize);
    setPlaceHolder(field->_placeHolder);
    // These are assigned directly because setString below applies the limit and refreshes the
    // label once they are all in place.
    _textColor = field->_textColor;
    _placeHolderColor = field->_placeHolderColor;
    _maxLength = field->_maxLength;
    _maxLengthEnabled = field->_maxLengthEnabled;
    _passwordEnabled = field->_passwordEnabled;
    _passwordStyleText = field->_passwordStyleText;
    setTextAreaSize(field->_textAreaSize);
    // The alignments are stored only in the label, so they are read from the model's label.
    setTextHorizontalAlignment(field->_labelRenderer->getHorizontalAlignment());
    setTextVerticalAlignment(field->_labelRenderer->getVerticalAlignment());
    setString(field->_text);
    _textFieldCallback = field->_textFieldCallback;
}

}  // namespace engine
