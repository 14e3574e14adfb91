#include "ui/UiRegistration.h"

#include "engine/studio/ObjectFactory.h"
#include "ui/CustomRichText.h"

namespace {

const bool s_registered = [] {
    registerCustomUiClasses();
    return true;
}();

}  // namespace

void registerCustomUiClasses() {
    auto* factory = engine::ObjectFactory::getInstance();
    factory->registerType("CustomRichTextReader", CustomRichTextReader::createInstance);
    factory->registerType("CustomRichText", CustomRichText::createInstance);
}

void registerSceneUiClasses() {
    auto* factory = engine::ObjectFactory::getInstance();
    factory->registerType("RichText", CustomRichText::createInstance);
    factory->registerType("RichTextReader", CustomRichTextReader::createInstance);
}
