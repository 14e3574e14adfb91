#pragma once

#include <rapidjson/document.h>

#include "engine/studio/WidgetReader.h"

// The standard panel properties for the custom panel classes (map view, coverflow, background).
class CustomLayoutReader : public engine::LayoutReader {
public:
    static CustomLayoutReader* getInstance();
    static engine::Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(engine::Widget* widget, const rapidjson::Value& options) override;

protected:
    CustomLayoutReader() = default;
};
