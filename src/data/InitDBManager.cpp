/*
 * Fills the three singleton tables at start and tears them down at the end; load results are
 * ignored, so one failed file does not stop the others.
 */
#include "data/InitDBManager.h"

#include "data/FormationManager.h"
#include "data/LocaleStringManager.h"
#include "data/WidgetConfig.h"

void InitDBManager() {
    // A table that fails to load stays empty; lookups then give their fallbacks.
    WidgetConfigManager::getInstance()->load("publish/widgets.xml");
    LocaleStringManager::getInstance()->load("data/String.xml");
    FormationManager::getInstance()->load("data/hero/Formation.xml");
}

void DestroyDBManager() {
    // Clearing releases the records even if something still retains the manager, since
    // destroyInstance() only drops the singleton's own reference.
    LocaleStringManager::getInstance()->clearRecords();
    FormationManager::getInstance()->clearRecords();
    WidgetConfigManager::getInstance()->clearRecords();
    LocaleStringManager::destroyInstance();
    FormationManager::destroyInstance();
    WidgetConfigManager::destroyInstance();
}
