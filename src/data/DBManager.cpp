#include "data/DBManager.h"

#include <algorithm>
#include <cctype>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace dbdetail {

tinyxml2::XMLElement* openTable(const char* path, tinyxml2::XMLDocument& document) {
    if (path == nullptr) return nullptr;
    auto* fileUtils = engine::FileUtils::getInstance();
    std::vector<unsigned char> data = fileUtils->getDataFromFile(path);
    const bool blank = std::all_of(data.begin(), data.end(), [](unsigned char c) { return std::isspace(c); });
    if (blank) {
        if (!data.empty() || fileUtils->isFileExist(path))
            engine::log("DBManager::load : %s is empty", path);
        else
            engine::log("DBManager::load : cannot read %s", path);
        return nullptr;
    }
    if (document.Parse(reinterpret_cast<const char*>(data.data()), data.size()) != tinyxml2::XML_SUCCESS) {
        engine::log("DBManager::load : %s is not valid XML (%s)", path, document.ErrorStr());
        return nullptr;
    }
    tinyxml2::XMLElement* root = document.FirstChildElement();
    if (root == nullptr) engine::log("DBManager::load : %s holds no element", path);
    return root;
}

void logBadRecord(const char* path, const tinyxml2::XMLElement* element) {
    engine::log("DBManager::load : bad record <%s> at line %d of %s", element->Name(), element->GetLineNum(),
                path);
}

}  // namespace dbdetail
