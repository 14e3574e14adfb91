/*
 * Applies the engine's standard layout properties unchanged, through one shared reader created on
 * first use.
 */
#include "ui/CustomLayoutReader.h"

CustomLayoutReader* CustomLayoutReader::getInstance() {
    static CustomLayoutReader* s_instance = new CustomLayoutReader;
    return s_instance;
}

void CustomLayoutReader::setPropsFromJsonDictionary(engine::Widget* widget, const rapidjson::Value& options) {
    LayoutReader::setPropsFromJsonDictionary(widget, options);
}
