#pragma once

#include <rapidjson/document.h>

#include <map>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

class Widget;

// Builds widget trees from the UI editor's ".ExportJson" layouts. Bad input never crashes: a layout that
// cannot be read gives null, a bad record is skipped with its children, each with a log line.
class GUIReader {
public:
    static GUIReader* getInstance();

    // `fileName` is found through the search paths; images, fonts and sprite sheets it names are taken
    // from its folder. The root records the sheets it loaded (Widget::getLayoutTextureFiles) and the
    // layout's animations are registered under the file name without its folders.
    Widget* widgetFromJsonFile(const std::string& fileName);
    // The same for a layout's text already read; `fileName` stands for its place (its folder is where
    // its files are looked up, its name the key of its animations).
    Widget* widgetFromJsonString(std::string text, const std::string& fileName);
    // The folder (ending in "/", or empty) of the layout being read; readers resolve files against it.
    const std::string& getFilePath() const { return _filePath; }
    Size getFileDesignSize(const std::string& fileName) const;

    // The class a record creates: the part of a "w://" name after the prefix (cut before the first "#"
    // unless that "#" ends it), else the record's "classname".
    static std::string classNameFor(const std::string& classname, const std::string& widgetName);
    // A widget (with its subtree) from one record; null when the record is unusable.
    Widget* widgetFromRecord(const rapidjson::Value& record, int depth = 0);

private:
    GUIReader() = default;
    // The widget of one record with its options applied (never null: an unknown class is a panel).
    Widget* createWidget(const std::string& classname, const rapidjson::Value& options);
    std::vector<std::string> loadSpriteSheets(const rapidjson::Value& doc, const std::string& fileName);

    std::string _filePath;
    std::string _fileName;
    std::map<std::string, Size> _designSizes;
};

}  // namespace engine
