/*
 * Tells the object factory which createInstance function makes the object for a given name. One
 * set is registered during static initialization through s_registered, the other when
 * registerSceneUiClasses is called; both go to the same factory instance.
 */
#include "ui/UiRegistration.h"

#include "engine/studio/ObjectFactory.h"
#include "ui/Coverflow.h"
#include "ui/CustomBackground.h"
#include "ui/CustomLayoutReader.h"
#include "ui/CustomRichText.h"
#include "ui/CustomScrollView.h"

namespace {

// The initializer is run for its side effect; the value itself carries nothing.
const bool s_registered = [] {
    registerCustomUiClasses();
    return true;
}();

}  // namespace

void registerCustomUiClasses() {
    auto* factory = engine::ObjectFactory::getInstance();
    factory->registerType("CustomLayoutReader", CustomLayoutReader::createInstance);
    factory->registerType("CustomRichTextReader", CustomRichTextReader::createInstance);
    factory->registerType("Coverflow", Coverflow::createInstance);
    factory->registerType("CustomScrollView", CustomScrollView::createInstance);
    factory->registerType("CustomRichText", CustomRichText::createInstance);
    factory->registerType("CustomBackground", CustomBackground::createInstance);
    factory->registerType("CustomGridView", CustomGridView::createInstance);
}

void registerSceneUiClasses() {
    auto* factory = engine::ObjectFactory::getInstance();
    factory->registerType("CustomScrollView", CustomScrollView::createInstance);
    // Scroll view, background and coverflow share the general layout reader here; rich text has a
    // reader of its own. CustomScrollView and Coverflow repeat names from the first set with the
    // same functions.
    factory->registerType("CustomScrollViewReader", CustomLayoutReader::createInstance);
    factory->registerType("Background", CustomBackground::createInstance);
    factory->registerType("BackgroundReader", CustomLayoutReader::createInstance);
    factory->registerType("RichText", CustomRichText::createInstance);
    factory->registerType("RichTextReader", CustomRichTextReader::createInstance);
    factory->registerType("Coverflow", Coverflow::createInstance);
    factory->registerType("CoverflowReader", CustomLayoutReader::createInstance);
}
