/*
 * Declares the readers that turn a layout record's JSON options into calls on an existing widget.
 * A record reaches its reader through the protocol's setPropsFromJsonDictionary, and virtual
 * dispatch picks the version of the concrete class. The classes form a tree rooted in
 * WidgetReader, which also supplies the anchor, colour and image reference helpers that the others
 * inherit. None of them declares a data member, so what a call needs arrives as arguments and its
 * result ends up in the widget.
 */
#pragma once

#include <rapidjson/document.h>

#include <string>

#include "engine/base/Ref.h"
#include "engine/ui/Widget.h"

namespace engine {

// Applies a layout record's "options" to a widget. Readers are single instances, found through the
// object factory under "<class name>Reader".
class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;
    // The options are borrowed: RapidJSON strings and child values live in the document that holds
    // them, so text that must outlast the call has to be copied, for instance into a std::string.
    virtual void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) = 0;
    // The record's "customProperty" text, for widgets read by a reader that is not their own.
    virtual void setCustomProps(const std::string& className, Widget* widget,
                                const std::string& customProperty) {
        // The default ignores className and passes the text on unparsed, so a reader that wants to
        // interpret it has to override this. The widget is dereferenced without a check and must
        // not be null.
        widget->setCustomProperty(customProperty);
    }
};

// The generic widget properties (name, position, size, anchor, scale, rotation, visibility, z-order,
// tags, touch, opacity, colour, flips, size following the content).
class WidgetReader : public Ref, public WidgetReaderProtocol {
public:
    static WidgetReader* getInstance();
    // Returns the shared reader, not a new object, in spite of the name. A Ref* does not convert
    // to WidgetReaderProtocol*, since the two bases are unrelated: go through WidgetReader or a
    // dynamic_cast, and do not reinterpret the pointer, because the protocol part may sit at
    // another address.
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;
    // Anchor: 0.5, 0.5 unless given (a panel's default is 0, 0).
    void setAnchorPointForWidget(Widget* widget, const rapidjson::Value& options);
    // Not virtual, like the anchor helper: a subclass that redefines it is not reached by calls
    // made from base class code, so different colour handling belongs in that subclass's
    // setPropsFromJsonDictionary.
    void setColorPropsForWidget(Widget* widget, const rapidjson::Value& options);

    // An image reference {"path", "plistFile", "resourceType"}: the file (below the layout's folder when
    // it is there) or the atlas frame name. Empty when absent.
    static std::string getResourcePath(const rapidjson::Value& options, const char* key,
                                       Widget::TextureResType& type);

protected:
    // Protected so that subclasses can build their base part while other code has to use
    // getInstance.
    WidgetReader() = default;
};

class LayoutReader : public WidgetReader {
public:
    static LayoutReader* getInstance();
    // Declared again in each subclass because static functions are not virtual. Without this line
    // LayoutReader::createInstance would resolve to the inherited one and return the plain
    // WidgetReader.
    static Ref* createInstance() { return getInstance(); }
    // An override replaces the inherited version, so the generic properties are applied only if
    // its body calls the base version itself.
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    LayoutReader() = default;
};

class ScrollViewReader : public LayoutReader {
public:
    static ScrollViewReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    ScrollViewReader() = default;
};

class ButtonReader : public WidgetReader {
public:
    static ButtonReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    ButtonReader() = default;
};

// Reads "Label" records into Text widgets.
class TextReader : public WidgetReader {
public:
    static TextReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    TextReader() = default;
};

class ImageViewReader : public WidgetReader {
public:
    static ImageViewReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    ImageViewReader() = default;
};

class LoadingBarReader : public WidgetReader {
public:
    static LoadingBarReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    LoadingBarReader() = default;
};

// Three levels deep: a list reader is also a scroll view reader and a layout reader, so changes to
// either base's interface reach it.
class ListViewReader : public ScrollViewReader {
public:
    static ListViewReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    ListViewReader() = default;
};

// Derives from LayoutReader directly, so what is added to ScrollViewReader does not reach page
// views.
class PageViewReader : public LayoutReader {
public:
    static PageViewReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    PageViewReader() = default;
};

class CheckBoxReader : public WidgetReader {
public:
    static CheckBoxReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    CheckBoxReader() = default;
};

class SliderReader : public WidgetReader {
public:
    static SliderReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    SliderReader() = default;
};

class TextFieldReader : public WidgetReader {
public:
    static TextFieldReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    TextFieldReader() = default;
};

// Reads "LabelBMFont" records.
class TextBMFontReader : public WidgetReader {
public:
    static TextBMFontReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    TextBMFontReader() = default;
};

// Reads "LabelAtlas" records.
class TextAtlasReader : public WidgetReader {
public:
    static TextAtlasReader* getInstance();
    static Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override;

protected:
    TextAtlasReader() = default;
};

}  // namespace engine
