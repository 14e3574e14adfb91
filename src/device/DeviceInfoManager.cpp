/*
 * Creates the single device-facts object on first use and never frees it.
 */
#include "device/DeviceInfoManager.h"

DeviceInfoManager* DeviceInfoManager::getInstance() {
    static DeviceInfoManager* instance = new DeviceInfoManager();
    return instance;
}
