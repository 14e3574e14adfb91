/*
 * Sets where files are looked up, then loads what start-up needs; initSearchPath() goes first,
 * since the configuration that initSystem() loads may come from the download folder.
 */
#include "app/AppInit.h"

#include "data/Calendar.h"
#include "data/SystemManager.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "update/AssetsManager.h"
#include "update/UpgradeManager.h"

void initSearchPath() {
    auto* fileUtils = engine::FileUtils::getInstance();
    const std::string download = getDownloadPath();
    // Both go to the front, so the one added last is searched first.
    fileUtils->addSearchPath(fileUtils->getWritablePath(), true);
    fileUtils->addSearchPath(download, true);
    engine::log("downloadPath path is %s", download.c_str());
}

void initSystem() {
    // The configuration may come from the download folder: an update cut short is settled first.
    AssetsManager::finishStagedUpdate(getDownloadPath());
    SystemManager::getInstance()->load(SystemManager::kConfigFile);
    Calendar::initStartupTime();
    UpgradeManager::getInstance()->initManager();
}
