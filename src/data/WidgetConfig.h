#pragma once

#include <cstdint>
#include <string>

#include "data/BaseModel.h"
#include "data/DBManager.h"

// The z-order of one panel; id and name hold the controller name ("folder/file.ExportJson").
class WidgetConfig : public BaseModel<std::string> {
public:
    using BaseModel<std::string>::parse;
    // Attributes "name" and "zorder" (leading decimal integer, 0 when it has none).
    bool parse(tinyxml2::XMLElement* element) override;
    virtual int32_t getZOrder() const { return mZOrder; }
    virtual void setZOrder(int32_t zorder) { mZOrder = zorder; }

private:
    int32_t mZOrder = 0;
};

// The panel z-orders of "publish/widgets.xml".
class WidgetConfigManager : public DBManager<WidgetConfig, std::string>,
                            public TableSingleton<WidgetConfigManager> {};
