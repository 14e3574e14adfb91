#pragma once

#include <rapidjson/document.h>

#include "engine/studio/WidgetReader.h"

// What a layout gets for a record named "w://<controller name>": an empty panel...
struct CustomWidgetFactory {
    static engine::Ref* createInstance();
};

// ...which this reader fills with that controller's panel, shown as a fragment.
class CustomWidgetReader : public engine::WidgetReader {
public:
    static CustomWidgetReader* getInstance();
    static engine::Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(engine::Widget* widget, const rapidjson::Value& options) override;

protected:
    CustomWidgetReader() = default;
};
