// The data tables on hostile files: String.xml-shaped, System.xml-shaped, Formation.xml-shaped and
// widgets.xml-shaped documents through the generic load and each record's parse. The first byte picks
// the table; the rest is the file. Nothing may crash, and what loaded must be readable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "data/FormationManager.h"
#include "data/LocaleStringManager.h"
#include "data/SystemManager.h"
#include "data/WidgetConfig.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace {

// Runs once per process, through the static in the entry point. The root set here is what lets
// loadAndRead name its file as plain "table.xml".
std::string setUp() {
    engine::setLogToStderr(false);
    std::string dir = fuzzsupport::privateFolder("tables");
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(dir);
    return dir;
}

// Overwrites the one table.xml on each call and loads it into the table's singleton. The load's
// result is ignored, so whatever records a refused file leaves behind are walked too. The
// singleton stays alive for the caller, which must destroy it so that no records carry over to the
// next input.
template <typename Table>
void loadAndRead(const std::string& dir, const uint8_t* data, size_t size) {
    fuzzsupport::writeFile(dir + "table.xml", data, size);
    Table* table = Table::getInstance();
    table->load("table.xml");
    for (auto* record : table->getRecords()) {
        if (table->findById(record->getId()) == nullptr) std::abort();  // every key is indexed
        (void)record->getName();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = setUp();
    // Without a first byte there is no table to pick, and the size below would wrap around.
    if (size < 1) return 0;
    // A first byte of 6 gives 6 % 4 = 2, the formations; 7 gives 3, the default case.
    const uint8_t which = data[0] % 4;
    ++data;
    // A one-byte input leaves size 0 here, so an empty file is loaded.
    --size;
    switch (which) {
        case 0: {
            loadAndRead<LocaleStringManager>(dir, data, size);
            auto* strings = LocaleStringManager::getInstance();
            // The arguments stay 1, -2 and 3 whatever text the record holds.
            for (auto* record : strings->getRecords()) {
                (void)strings->getFormatLocaleString(record->getId().c_str(), 1, -2, 3);
                (void)strings->getLocaleString(record->getId().c_str(), "fallback");
            }
            strings->clearRecords();
            LocaleStringManager::destroyInstance();
            break;
        }
        case 1: {
            loadAndRead<SystemManager>(dir, data, size);
            SystemManager::destroyInstance();
            break;
        }
        case 2: {
            loadAndRead<FormationManager>(dir, data, size);
            auto* formations = FormationManager::getInstance();
            // Only ids of loaded records are added, before the available formations are read back.
            for (auto* record : formations->getRecords()) formations->addFormation(record->getId());
            (void)formations->getAvailableFormations();
            FormationManager::destroyInstance();
            break;
        }
        default: {
            loadAndRead<WidgetConfigManager>(dir, data, size);
            WidgetConfigManager::destroyInstance();
            break;
        }
    }
    return 0;
}
