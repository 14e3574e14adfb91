/*
 * Fills a layout's placeholder with the panel of a named controller. The factory supplies an empty
 * layout; the reader applies the ordinary widget properties, takes the controller name from the
 * record and has that controller show itself inside the widget. When no controller is found, the
 * placeholder stays as the base reader left it.
 */
#include "scene/CustomWidgetReader.h"

#include "engine/studio/JsonHelper.h"
#include "engine/studio/ObjectFactory.h"
#include "engine/ui/Layout.h"
#include "scene/SceneManager.h"
#include "scene/WidgetController.h"

namespace {

// Layouts may name the reader from the start; panel controllers register their own names later.
const bool s_registered = [] {
    engine::ObjectFactory::getInstance()->registerType("CustomWidgetReader",
                                                       CustomWidgetReader::createInstance);
    return true;
}();

}  // namespace

engine::Ref* CustomWidgetFactory::createInstance() {
    return engine::Layout::create();
}

CustomWidgetReader* CustomWidgetReader::getInstance() {
    static CustomWidgetReader* s_instance = new CustomWidgetReader();
    return s_instance;
}

void CustomWidgetReader::setPropsFromJsonDictionary(engine::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (!widget) return;
    std::string name = engine::json::getString(options, "name");
    name = name.size() > 4 ? name.substr(4) : std::string();
    if (size_t hash = name.find('#'); hash != std::string::npos) name.resize(hash);
    WidgetController* controller = SceneManager::getInstance()->findWidgetController(name);
    if (!controller) return;
    ExtraParams params;
    params.setValue("fragment", true);
    controller->show(params, widget);
}
