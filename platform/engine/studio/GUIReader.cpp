/*
 * Turns a JSON layout into a tree of widgets, loading its sprite sheets first and registering its
 * animations last. Control goes from the file to its text, then depth first through the records;
 * each usable record gives one widget, made through the object factory and filled in by a reader
 * picked by class name. The folder and name of the layout being read sit in members that the inner
 * steps use for sheet paths and log lines, so they are set before those steps and put back after
 * them. A layout without a usable root gives null, while a bad child record costs only its own
 * branch.
 */
#include "engine/studio/GUIReader.h"

#include <rapidjson/error/en.h>

#include <optional>
#include <set>
#include <utility>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/base/Strict.h"
#include "engine/io/FileUtils.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/studio/JsonHelper.h"
#include "engine/studio/ObjectFactory.h"
#include "engine/studio/WidgetReader.h"
#include "engine/ui/Layout.h"

namespace engine {

namespace {

// Deeper trees than any editor makes are refused rather than risking the stack.
constexpr int kMaxDepth = 100;

// Keeps the trailing slash so that a file name can be appended directly: "ui/menu.json" gives
// "ui/", and a bare "menu.json" gives an empty string.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The key under which animations are registered: "ui/menu.json" gives "menu.json", so layouts of
// the same name in different folders share one key.
std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The generic options only, with the generic anchor default: the record's class is not "Panel".
class UnknownClassReader : public WidgetReader {
public:
    static UnknownClassReader* getInstance() {
        static auto* instance = new UnknownClassReader;
        return instance;
    }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override {
        WidgetReader::setPropsFromJsonDictionary(widget, options);
        // Set after the generic pass, so that this anchor is the one that stays.
        widget->setAnchorPoint(Vec2(json::getFloat(options, "anchorPointX", 0.5f),
                                    json::getFloat(options, "anchorPointY", 0.5f)));
    }
};

// Each unknown class is told once a run, however many layouts use it.
std::set<std::string>& unknownClassesLogged() {
    static auto* names = new std::set<std::string>;  // outlives every static user
    return *names;
}

// Static because callers keep a reference to the value; a temporary would be gone before the
// options are read.
const rapidjson::Value& emptyObject() {
    static const rapidjson::Value value(rapidjson::kObjectType);
    return value;
}

}  // namespace

GUIReader* GUIReader::getInstance() {
    static GUIReader* instance = new GUIReader;
    return instance;
}

std::string GUIReader::classNameFor(const std::string& classname, const std::string& widgetName) {
    static const std::string prefix = "w://";
    if (widgetName.compare(0, prefix.size(), prefix) != 0) return classname;
    const std::string rest = widgetName.substr(prefix.size());
    const auto hash = rest.find('#');
    if (hash == std::string::npos || hash + 1 == rest.size()) return rest;
    return rest.substr(0, hash);
}

// Looked up by the exact name the layout was loaded under. A layout that was not loaded gets the
// same 480 by 320 that stands in for missing design sizes in a file.
Size GUIReader::getFileDesignSize(const std::string& fileName) const {
    auto it = _designSizes.find(fileName);
    return it == _designSizes.end() ? Size(480, 320) : it->second;
}

Widget* GUIReader::widgetFromJsonFile(const std::string& fileName) {
    auto* files = FileUtils::getInstance();
    if (fileName.empty() || !files->isFileExist(fileName)) {
        log("GUIReader: layout %s not found", fileName.c_str());
        return nullptr;
    }
    return widgetFromJsonString(files->getStringFromFile(fileName), fileName);
}

// The text is taken by value because parsing writes into it, and it has to outlive the document,
// whose strings point into it.
Widget* GUIReader::widgetFromJsonString(std::string text, const std::string& fileName) {
    rapidjson::Document doc;
    // Parsed in place: the strings stay in the text instead of being copied out.
    doc.ParseInsitu<rapidjson::kParseIterativeFlag>(text.data());
    if (doc.HasParseError() || !doc.IsObject()) {
        log("GUIReader: %s is not a JSON layout (%s)", fileName.c_str(),
            doc.HasParseError() ? rapidjson::GetParseError_En(doc.GetParseError()) : "not an object");
        return nullptr;
    }
    const rapidjson::Value* tree = json::getObject(doc, "widgetTree");
    if (!tree) {
        log("GUIReader: %s has no widget tree", fileName.c_str());
        return nullptr;
    }

    // A reader may load another layout (a fragment) while this one is read.
    const std::string savedPath = std::exchange(_filePath, folderOf(fileName));
    const std::string savedName = std::exchange(_fileName, fileName);
    // Recorded before the tree is built, so the size can already be asked for while the widgets
    // are read.
    _designSizes[fileName] =
        Size(json::getFloat(doc, "designWidth", 480), json::getFloat(doc, "designHeight", 320));
    // Sheets come before widgets, so that their frames are in the cache when a reader looks one up
    // by name.
    std::vector<std::string> sheets = loadSpriteSheets(doc, fileName);
    Widget* root = widgetFromRecord(*tree);
    if (root) {
        root->setLayoutTextureFiles(std::move(sheets));
        if (const rapidjson::Value* animation = json::getObject(doc, "animation"))
            ActionManagerEx::getInstance()->initWithDictionary(baseName(fileName), *animation, root);
    } else {
        log("GUIReader: %s has no usable root widget", fileName.c_str());
    }
    // Reached with or without a root. A return added between the exchange and here would leave an
    // outer layout resolving its sheets against this one's folder.
    _filePath = savedPath;
    _fileName = savedName;
    return root;
}

std::vector<std::string> GUIReader::loadSpriteSheets(const rapidjson::Value& doc,
                                                     const std::string& fileName) {
    std::vector<std::string> loaded;
    const rapidjson::Value* textures = json::getArray(doc, "textures");
    if (!textures) return loaded;
    for (const auto& entry : textures->GetArray()) {
        if (!entry.IsString() || entry.GetStringLength() == 0) {
            log("GUIReader: %s has a bad entry in \"textures\"", fileName.c_str());
            continue;
        }
        // Entries are relative to the layout's folder, so the member path must already be set:
        // "ui/" and "menu.plist" give "ui/menu.plist".
        const std::string sheet = _filePath + entry.GetString();
        if (SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet))
            loaded.push_back(sheet);
        else
            log("GUIReader: sprite sheet %s of %s could not be loaded", sheet.c_str(), fileName.c_str());
    }
    return loaded;
}

// Builds the widget with its options first, then its children, each with its whole subtree
// complete before it is added. Null from a child means that it is skipped and its siblings carry
// on, so going past the depth limit cuts off only the branch that is too deep.
Widget* GUIReader::widgetFromRecord(const rapidjson::Value& record, int depth) {
    if (depth > kMaxDepth) {
        log("GUIReader: %s nests widgets too deeply", _fileName.c_str());
        return nullptr;
    }
    const std::string classname = json::getString(record, "classname");
    if (!record.IsObject() || classname.empty()) {
        log("GUIReader: a widget record of %s has no class name", _fileName.c_str());
        return nullptr;
    }
    const rapidjson::Value* optionsValue = json::getObject(record, "options");
    const rapidjson::Value& options = optionsValue ? *optionsValue : emptyObject();
    Widget* widget = createWidget(classname, options);
    if (const rapidjson::Value* children = json::getArray(record, "children")) {
        for (const auto& child : children->GetArray()) {
            if (Widget* w = widgetFromRecord(child, depth + 1)) widget->addChild(w, w->getLocalZOrder());
        }
        // Lists and pages place their children once all are in.
        if (auto* panel = dynamic_cast<Layout*>(widget); panel && panel->isLayoutDirty()) panel->doLayout();
    }
    return widget;
}

Widget* GUIReader::createWidget(const std::string& classname, const rapidjson::Value& options) {
    const json::KeyIndex index(options);
    const std::string className = classNameFor(classname, json::getString(options, "name"));
    // What this widget's readers ask for and do not find is this widget's to answer for.
    std::optional<strict::LayoutPlace> place;
    // Held in an optional so that it lasts until the function returns, covering whichever reader
    // runs, and is not built at all outside strict mode.
    if (strict::enabled()) place.emplace(_fileName, json::getString(options, "name"));

    auto* factory = ObjectFactory::getInstance();
    // The cast gives null both for a null result and for an object that is not a widget, so either
    // one leads to the fallbacks below.
    Widget* widget = dynamic_cast<Widget*>(factory->createObject(className));
    // An unregistered "w://" class falls back to the record's own class.
    if (!widget && className != classname) widget = dynamic_cast<Widget*>(factory->createObject(classname));
    if (!widget) {
        // A class this build does not know still keeps its place in the tree and its children.
        if (unknownClassesLogged().insert(className).second)
            log("unknown widget class %s, loaded as a panel", className.c_str());
        widget = Layout::create();
        UnknownClassReader::getInstance()->setPropsFromJsonDictionary(widget, options);
        return widget;
    }
    std::string readerName = className + "Reader";
    if (auto* reader = dynamic_cast<WidgetReaderProtocol*>(factory->createObject(readerName))) {
        reader->setPropsFromJsonDictionary(widget, options);
        return widget;
    }
    // Otherwise the widget names its own reader, with the generic one as the last resort. Custom
    // properties follow the ordinary options and are passed the resolved class name, which may
    // differ from the class the widget was made as.
    readerName = widget->getReaderName();
    auto* reader = dynamic_cast<WidgetReaderProtocol*>(factory->createObject(readerName));
    if (!reader) reader = WidgetReader::getInstance();
    reader->setPropsFromJsonDictionary(widget, options);
    reader->setCustomProps(className, widget, json::getString(options, "customProperty"));
    return widget;
}

}  // namespace engine
