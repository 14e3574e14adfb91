/*
 * Opens a table's XML file and logs the reason when that fails. openTable resolves the path,
 * parses into the caller's document and returns its first element, or null on failure. The element
 * belongs to that document, so the document must outlive its use.
 */
#include "data/DBManager.h"

#include <cstdio>
#include <string>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace dbdetail {

tinyxml2::XMLElement* openTable(const char* path, tinyxml2::XMLDocument& document) {
    if (path == nullptr) return nullptr;
    // The parser reads the file itself, straight into its own buffer.
    const std::string full = engine::FileUtils::getInstance()->fullPathForFilename(path);
    // An empty full path is handled like a file that cannot be opened.
    FILE* file = full.empty() ? nullptr : std::fopen(full.c_str(), "rb");
    if (file == nullptr) {
        engine::log("DBManager::load : cannot read %s", path);
        return nullptr;
    }
    const tinyxml2::XMLError error = document.LoadFile(file);
    // Closed before the result is examined, so that no early return below leaks the handle; the
    // parsed content is already in the document.
    std::fclose(file);
    if (error == tinyxml2::XML_ERROR_EMPTY_DOCUMENT) {
        engine::log("DBManager::load : %s is empty", path);
        return nullptr;
    }
    if (error != tinyxml2::XML_SUCCESS) {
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
