/*
 * Fills one panel entry from XML; an element lacking either attribute is refused before any member
 * changes.
 */
#include "data/WidgetConfig.h"

#include "core/NumberText.h"

bool WidgetConfig::parse(tinyxml2::XMLElement* element) {
    const char* name = element->Attribute("name");
    const char* zorder = element->Attribute("zorder");
    if (name == nullptr || zorder == nullptr) return false;
    mId = name;
    mName = name;
    mZOrder = leadingInt(zorder);
    return true;
}
