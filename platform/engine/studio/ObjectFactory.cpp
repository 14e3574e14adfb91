/*
 * Keeps one process-wide table from class name to creator function and builds objects by looking a
 * name up in it. The first getInstance call fills the table with the engine's entries; later
 * registrations and removals edit that same table, and createObject reads it. Creators take no
 * arguments, so a new object has to be configured after it is returned.
 */
#include "engine/studio/ObjectFactory.h"

#include "engine/studio/WidgetReader.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

namespace engine {

namespace {

// The editor's class names (and the engine's own), and each engine widget's reader under the name
// Widget::getReaderName gives. RichText has no reader here: "RichTextReader" is left to the game.
void registerEngineClasses(ObjectFactory& factory) {
    // Several names may share a creator: a record saying "Panel" and one saying "Layout" both give
    // a Layout. The array only feeds the loop below; the factory keeps its own copies.
    const std::pair<const char*, ObjectFactory::Instance> classes[] = {
        {"Panel", &Layout::createInstance},
        {"Layout", &Layout::createInstance},
        {"Button", &Button::createInstance},
        {"Label", &Text::createInstance},
        {"Text", &Text::createInstance},
        {"ImageView", &ImageView::createInstance},
        {"LoadingBar", &LoadingBar::createInstance},
        {"ScrollView", &ScrollView::createInstance},
        {"Widget", &Widget::create},
        {"RichText", &RichText::createInstance},
        {"ListView", &ListView::createInstance},
        {"PageView", &PageView::createInstance},
        {"CheckBox", &CheckBox::createInstance},
        {"Slider", &Slider::createInstance},
        {"TextField", &TextField::createInstance},
        {"LabelBMFont", &TextBMFont::createInstance},
        {"TextBMFont", &TextBMFont::createInstance},
        {"LabelAtlas", &TextAtlas::createInstance},
        {"TextAtlas", &TextAtlas::createInstance},

        {"WidgetReader", &WidgetReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ButtonReader", &ButtonReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
    };
    for (const auto& [name, create] : classes) factory.registerType(name, create);
}

}  // namespace

// The engine's classes go in first, so that anything registered later, at any time, replaces them.
ObjectFactory* ObjectFactory::getInstance() {
    // The factory is handed to registerEngineClasses by reference because calling getInstance from
    // there would re-enter this initialiser before it had finished.
    static ObjectFactory* instance = [] {
        auto* factory = new ObjectFactory;
        registerEngineClasses(*factory);
        return factory;
    }();
    return instance;
}

// An empty function removes the name instead of being stored. createObject relies on this: it
// calls an entry without testing it, and calling an empty std::function throws.
void ObjectFactory::registerType(const std::string& className, Instance create) {
    if (create)
        _types[className] = std::move(create);
    else
        _types.erase(className);
}

// Removing an unknown name does nothing. Removing an engine class lasts until someone registers it
// again, since the table is filled only once.
void ObjectFactory::removeType(const std::string& className) {
    _types.erase(className);
}

// Uses find because operator[] would insert an entry for an unknown name and is not available in a
// const method.
Ref* ObjectFactory::createObject(const std::string& className) const {
    auto it = _types.find(className);
    return it == _types.end() ? nullptr : it->second();
}

}  // namespace engine
