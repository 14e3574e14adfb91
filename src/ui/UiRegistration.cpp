#include "ui/UiRegistration.h"

#include "engine/studio/ObjectFactory.h"
#include "ui/CustomLayoutReader.h"
#include "ui/CustomRichText.h"
#include "ui/CustomScrollView.h"

namespace {

const bool s_registered = [] {
    registerCustomUiClasses();
    return true;
}();

}  // namespace

void registerCustomUiClasses() {
    auto* factory = engine::ObjectFactory::getInstance();
    factory->registerType("CustomLayoutReader", CustomLayoutReader::createInstance);
    factory->registerType("CustomRichTextReader", CustomRichTextReader::createInstance);
    factory->registerType("CustomScrollView", CustomScrollView::createInstance);
    factory->registerType("CustomRichText", CustomRichText::createInstance);
}

void registerSceneUiClasses() {
    auto* factory = engine::ObjectFactory::getInstance();
    factory->registerType("CustomScrollView", CustomScrollView::createInstance);
    factory->registerType("CustomScrollViewReader", CustomLayoutReader::createInstance);
    factory->registerType("RichText", CustomRichText::createInstance);
    factory->registerType("RichTextReader", CustomRichTextReader::createInstance);
}
