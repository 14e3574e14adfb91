/*
 * Applies the options of a layout record to a widget that already exists. A reader for a specific
 * kind of widget first runs the reader it builds on, which sets the shared options such as size,
 * position and colour. Where it has options of its own, it then casts the widget to its type and
 * leaves it alone if the cast fails. Missing keys take the defaults written at each call. Local
 * images and fonts are looked up in the folder GUIReader holds for the layout being read, so these
 * readers depend on being run during a load.
 */
#include "engine/studio/WidgetReader.h"

#include <algorithm>
#include <initializer_list>

#include "engine/io/FileUtils.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/JsonHelper.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

namespace engine {

namespace {

using namespace json;

template <typename T>
T* singleton() {
    // A type derived from T can reach a protected constructor, which a plain `new T` here could
    // not. Each T gets one instance, made on the first call and never freed.
    struct Made : T {};
    static T* instance = new Made;
    return instance;
}

uint8_t channel(const rapidjson::Value& options, const char* key, int def = 255) {
    // Clamped before narrowing: 300 gives 255 and -5 gives 0, where a bare cast would wrap 300
    // round to 44.
    return uint8_t(std::clamp(getInt(options, key, def), 0, 255));
}

Color3B colorOf(const rapidjson::Value& o, const char* r, const char* g, const char* b) {
    // Each channel defaults to 255, so a colour with no keys at all is white, and one with only
    // the red key set to 0 is cyan.
    return Color3B{channel(o, r), channel(o, g), channel(o, b)};
}

// One image slot of a widget: the key of its reference and the setter that loads it.
template <typename W>
struct TextureSlot {
    const char* key;
    // A pointer to member lets one loop serve widgets whose loading methods have different names.
    bool (W::*load)(const std::string&, Widget::TextureResType);
};

// Loads the slots in the order given, which is the order the setters must see them in.
template <typename W>
void loadTextureSlots(W* widget, const rapidjson::Value& options,
                      std::initializer_list<TextureSlot<W>> slots) {
    for (const TextureSlot<W>& slot : slots) {
        Widget::TextureResType type;
        // A slot whose key is missing still reaches its setter, with an empty path and the type
        // LOCAL.
        const std::string file = WidgetReader::getResourcePath(options, slot.key, type);
        (widget->*slot.load)(file, type);
    }
}

// A file named by a layout lies below the layout's folder; a name found only as given is used as is.
std::string layoutRelative(const std::string& path) {
    // Without this test an empty name would be looked up as the folder itself.
    if (path.empty()) return path;
    // With the folder "ui/", "a.png" becomes "ui/a.png" if that file exists and stays "a.png"
    // otherwise. The fallback also lets a font name that is not a file pass through unchanged.
    const std::string inFolder = GUIReader::getInstance()->getFilePath() + path;
    if (FileUtils::getInstance()->isFileExist(inFolder)) return inFolder;
    return path;
}

}  // namespace

WidgetReader* WidgetReader::getInstance() {
    return singleton<WidgetReader>();
}
LayoutReader* LayoutReader::getInstance() {
    return singleton<LayoutReader>();
}
ScrollViewReader* ScrollViewReader::getInstance() {
    return singleton<ScrollViewReader>();
}
ButtonReader* ButtonReader::getInstance() {
    return singleton<ButtonReader>();
}
TextReader* TextReader::getInstance() {
    return singleton<TextReader>();
}
ImageViewReader* ImageViewReader::getInstance() {
    return singleton<ImageViewReader>();
}
LoadingBarReader* LoadingBarReader::getInstance() {
    return singleton<LoadingBarReader>();
}

ListViewReader* ListViewReader::getInstance() {
    return singleton<ListViewReader>();
}
PageViewReader* PageViewReader::getInstance() {
    return singleton<PageViewReader>();
}
CheckBoxReader* CheckBoxReader::getInstance() {
    return singleton<CheckBoxReader>();
}
SliderReader* SliderReader::getInstance() {
    return singleton<SliderReader>();
}
TextFieldReader* TextFieldReader::getInstance() {
    return singleton<TextFieldReader>();
}
TextBMFontReader* TextBMFontReader::getInstance() {
    return singleton<TextBMFontReader>();
}
TextAtlasReader* TextAtlasReader::getInstance() {
    return singleton<TextAtlasReader>();
}

std::string WidgetReader::getResourcePath(const rapidjson::Value& options, const char* key,
                                          Widget::TextureResType& type) {
    // Set before the first return, so the caller can use `type` even when the key is missing and
    // the path is empty.
    type = Widget::TextureResType::LOCAL;
    const rapidjson::Value* data = getObject(options, key);
    if (!data) return "";
    const std::string path = getString(*data, "path");
    // The path of a PLIST image names a frame of a sprite sheet, not a file, so it must not be
    // joined to the folder. Any other value of "resourceType" is read as a local file.
    if (getInt(*data, "resourceType", 0) == 1) {
        type = Widget::TextureResType::PLIST;
        return path;
    }
    return layoutRelative(path);
}

void WidgetReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    if (!widget) return;
    // Button and slider readers ask for this flag again at their end to decide whether the
    // editor's size is set once more.
    widget->ignoreContentAdaptWithSize(getBool(options, "ignoreSize", false));
    // A missing width or height gives 0, not the widget's current size.
    widget->setContentSize(Size(getFloat(options, "width"), getFloat(options, "height")));
    widget->setName(getString(options, "name"));
    widget->setPosition(getFloat(options, "x"), getFloat(options, "y"));
    widget->setScaleX(getFloat(options, "scaleX", 1.f));
    widget->setScaleY(getFloat(options, "scaleY", 1.f));
    widget->setRotation(getFloat(options, "rotation", 0.f));
    widget->setVisible(getBool(options, "visible", true));
    // GUIReader reads this value back when it adds the widget to its parent, so it has to be set
    // before that.
    widget->setLocalZOrder(getInt(options, "ZOrder", 0));
    widget->setTag(getInt(options, "tag", 0));
    // Layout animations find their widgets by this tag, which is separate from the ordinary tag
    // above.
    widget->setActionTag(getInt(options, "actiontag", 0));
    widget->setTouchEnabled(getBool(options, "touchAble", false));
    widget->setCallbackName(getString(options, "callbackName"));
    // Kept on the widget as raw text. GUIReader passes the same text to setCustomProps when a
    // class has no reader of its own.
    widget->setCustomProperty(getString(options, "customProperty"));
    setColorPropsForWidget(widget, options);
    widget->setFlippedX(getBool(options, "flipX", false));
    widget->setFlippedY(getBool(options, "flipY", false));
    setAnchorPointForWidget(widget, options);
}

void WidgetReader::setColorPropsForWidget(Widget* widget, const rapidjson::Value& options) {
    // Without the key the widget is fully opaque.
    widget->setOpacity(channel(options, "opacity"));
    widget->setColor(colorOf(options, "colorR", "colorG", "colorB"));
}

void WidgetReader::setAnchorPointForWidget(Widget* widget, const rapidjson::Value& options) {
    // Panels default to the corner at 0, other widgets to their centre at 0.5. The cast also
    // matches types derived from Layout, so those take 0 as well. Each axis falls back on its own
    // when only one key is present.
    const float def = dynamic_cast<Layout*>(widget) ? 0.f : 0.5f;
    widget->setAnchorPoint(
        Vec2(getFloat(options, "anchorPointX", def), getFloat(options, "anchorPointY", def)));
}

void LayoutReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* panel = dynamic_cast<Layout*>(widget);
    // The generic options have been applied by this point even when the widget turns out not to be
    // a panel.
    if (!panel) return;
    panel->setClippingEnabled(getBool(options, "clipAble", false));
    panel->setBackGroundImageScale9Enabled(getBool(options, "backGroundScale9Enable", false));
    // 1 is a solid fill and 2 a gradient; 0, a missing key or any other number means no fill.
    const int colorType = getInt(options, "colorType", 0);
    panel->setBackGroundColorType(colorType == 1   ? Layout::BackGroundColorType::SOLID
                                  : colorType == 2 ? Layout::BackGroundColorType::GRADIENT
                                                   : Layout::BackGroundColorType::NONE);
    // The one-colour and the two-colour overloads are both called whatever the fill type is, and
    // missing channels in either are 255.
    panel->setBackGroundColor(colorOf(options, "bgColorR", "bgColorG", "bgColorB"));
    panel->setBackGroundColor(colorOf(options, "bgStartColorR", "bgStartColorG", "bgStartColorB"),
                              colorOf(options, "bgEndColorR", "bgEndColorG", "bgEndColorB"));
    panel->setBackGroundColorVector(
        Vec2(getFloat(options, "vectorX", 0.f), getFloat(options, "vectorY", -0.5f)));
    panel->setBackGroundColorOpacity(channel(options, "bgColorOpacity"));
    // The clamp keeps the cast to the enum within 0 to 3: 7 becomes 3 and -1 becomes 0.
    const int layoutType = std::clamp(getInt(options, "layoutType", 0), 0, 3);
    panel->setLayoutType(static_cast<Layout::Type>(layoutType));
    Widget::TextureResType type;
    const std::string image = getResourcePath(options, "backGroundImageData", type);
    // Without an image reference the setter is not called at all.
    if (!image.empty()) panel->setBackGroundImage(image, type);
}

void ScrollViewReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    auto* view = dynamic_cast<ScrollView*>(widget);
    if (!view) return;
    // Read after the base reader has set the size, because it serves as the default below: a view
    // without "innerWidth" and "innerHeight" gets an inner container as large as itself.
    const Size& size = view->getContentSize();
    view->setInnerContainerSize(
        Size(getFloat(options, "innerWidth", size.width), getFloat(options, "innerHeight", size.height)));
    // A missing direction is 1, not 0, and numbers outside 0 to 3 are pulled to the nearer end
    // before the cast.
    const int direction = std::clamp(getInt(options, "direction", 1), 0, 3);
    view->setDirection(static_cast<ScrollView::Direction>(direction));
    view->setBounceEnabled(getBool(options, "bounceEnable", false));
    // Stays after the inner size and the direction, since where the top lies depends on them.
    view->jumpToTop();
}

void ButtonReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* button = dynamic_cast<Button*>(widget);
    if (!button) return;
    button->setScale9Enabled(getBool(options, "scale9Enable", false));
    loadTextureSlots(button, options,
                     {{"normalData", &Button::loadTextureNormal},
                      {"pressedData", &Button::loadTexturePressed},
                      {"disabledData", &Button::loadTextureDisabled}});
    // Without the key the button keeps the font it was created with; setting it regardless would
    // pass an empty name.
    if (hasKey(options, "fontName")) button->setTitleFontName(layoutRelative(getString(options, "fontName")));
    // A missing key leaves the button's own size alone. The 14 is used only when the key is there
    // but does not hold a number.
    if (hasKey(options, "fontSize")) button->setTitleFontSize(float(getInt(options, "fontSize", 14)));
    // The title is white when the record gives no text colour.
    button->setTitleColor(colorOf(options, "textColorR", "textColorG", "textColorB"));
    button->setTitleText(getString(options, "text"));
    // The size the editor gave wins unless the button follows its image.
    if (!button->isIgnoreContentAdaptWithSize())
        button->setContentSize(Size(getFloat(options, "width"), getFloat(options, "height")));
}

void TextReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* text = dynamic_cast<Text*>(widget);
    if (!text) return;
    text->setTouchScaleChangeEnabled(getBool(options, "touchScaleEnable", false));
    if (hasKey(options, "fontName")) text->setFontName(layoutRelative(getString(options, "fontName")));
    // Unlike the button's title, the size is set in every case, to 20 when the key is missing.
    text->setFontSize(float(getInt(options, "fontSize", 20)));
    const float areaWidth = getFloat(options, "areaWidth", 0.f);
    const float areaHeight = getFloat(options, "areaHeight", 0.f);
    // One positive side is enough, and the other is passed as it stands: an "areaWidth" of 200
    // alone gives an area of 200 by 0. With neither side positive the area is not touched.
    if (areaWidth > 0 || areaHeight > 0) text->setTextAreaSize(Size(areaWidth, areaHeight));
    // Both alignments are clamped to 0 to 2 before the cast, so 5 reads as 2 and a missing key as
    // 0.
    text->setTextHorizontalAlignment(
        static_cast<TextHAlignment>(std::clamp(getInt(options, "hAlignment", 0), 0, 2)));
    text->setTextVerticalAlignment(
        static_cast<TextVAlignment>(std::clamp(getInt(options, "vAlignment", 0), 0, 2)));
    text->setString(getString(options, "text"));
}

void ImageViewReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* image = dynamic_cast<ImageView*>(widget);
    if (!image) return;
    image->setScale9Enabled(getBool(options, "scale9Enable", false));
    Widget::TextureResType type;
    const std::string file = getResourcePath(options, "fileNameData", type);
    // An empty path leaves the image as it is, whereas loadTextureSlots calls its setters with
    // empty paths as well.
    if (!file.empty()) image->loadTexture(file, type);
}

void LoadingBarReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (!bar) return;
    bar->setScale9Enabled(getBool(options, "scale9Enable", false));
    Widget::TextureResType type;
    const std::string file = getResourcePath(options, "textureData", type);
    if (!file.empty()) bar->loadTexture(file, type);
    // Only the exact value 1 gives RIGHT; a missing key or any other number gives LEFT.
    bar->setDirection(getInt(options, "direction", 0) == 1 ? LoadingBar::Direction::RIGHT
                                                           : LoadingBar::Direction::LEFT);
    // A bar without the key is full. The value is read as a float, so fractions are kept.
    bar->setPercent(getFloat(options, "percent", 100.f));
}

}  // namespace engine

namespace engine {

void ListViewReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    // This runs the whole chain in turn: generic options, panel options, then scroll options. The
    // list's own settings come on top of these.
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    auto* list = dynamic_cast<ListView*>(widget);
    if (!list) return;
    // Gravity and margin are set before the list has children, because GUIReader applies a
    // record's options first. They are thus in place when it lays the children out.
    list->setGravity(static_cast<ListView::Gravity>(std::clamp(getInt(options, "gravity", 0), 0, 5)));
    list->setItemsMargin(getFloat(options, "itemMargin", 0.f));
}

void PageViewReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    // A page view takes the panel options and nothing more; scroll keys such as "direction" are
    // not read for it.
    LayoutReader::setPropsFromJsonDictionary(widget, options);
}

void CheckBoxReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* box = dynamic_cast<CheckBox*>(widget);
    if (!box) return;
    // The order of this list is the order in which the setters run, so entries should not be
    // rearranged freely.
    loadTextureSlots(box, options,
                     {{"backGroundBoxData", &CheckBox::loadTextureBackGround},
                      {"backGroundBoxSelectedData", &CheckBox::loadTextureBackGroundSelected},
                      {"frontCrossData", &CheckBox::loadTextureFrontCross},
                      {"backGroundBoxDisabledData", &CheckBox::loadTextureBackGroundDisabled},
                      {"frontCrossDisabledData", &CheckBox::loadTextureFrontCrossDisabled}});
    // Applied once all five images have been handed over; a box without the key starts unselected.
    box->setSelected(getBool(options, "selectedState", false));
}

void SliderReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider) return;
    // As with the check box, a part whose key is missing still has its setter called, with an
    // empty path.
    loadTextureSlots(slider, options,
                     {{"barFileNameData", &Slider::loadBarTexture},
                      {"progressBarData", &Slider::loadProgressBarTexture},
                      {"ballNormalData", &Slider::loadSlidBallTextureNormal},
                      {"ballPressedData", &Slider::loadSlidBallTexturePressed},
                      {"ballDisabledData", &Slider::loadSlidBallTextureDisabled}});
    // Read as an integer, so 40.6 becomes 40. A slider without the key starts at 0, where a
    // loading bar starts full.
    slider->setPercent(getInt(options, "percent", 0));
    // The size the editor gave wins unless the slider follows its bar.
    if (!slider->isIgnoreContentAdaptWithSize())
        slider->setContentSize(Size(getFloat(options, "width"), getFloat(options, "height")));
}

void TextFieldReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* field = dynamic_cast<TextField*>(widget);
    if (!field) return;
    // Without the key the field keeps its own font.
    if (hasKey(options, "fontName")) field->setFontName(layoutRelative(getString(options, "fontName")));
    field->setFontSize(float(getInt(options, "fontSize", 20)));
    field->setPlaceHolder(getString(options, "placeHolder"));
    // The limit is stored even when "maxLengthEnable" is off. The two keys are independent, and a
    // record with only the flag gets a limit of 10.
    field->setMaxLength(getInt(options, "maxLength", 10));
    field->setMaxLengthEnabled(getBool(options, "maxLengthEnable", false));
    // The default mask applies only when the key is missing or not a string; an empty string in
    // the record is passed on as it is.
    field->setPasswordStyleText(getString(options, "passwordStyleText", "*"));
    field->setPasswordEnabled(getBool(options, "passwordEnable", false));
    const float areaWidth = getFloat(options, "areaWidth", 0.f);
    const float areaHeight = getFloat(options, "areaHeight", 0.f);
    // Follows the same rule as the text reader: one positive side is enough to set the area.
    if (areaWidth > 0 || areaHeight > 0) field->setTextAreaSize(Size(areaWidth, areaHeight));
    // The text goes in after the length limit and the password settings, so both are in force when
    // it arrives.
    field->setString(getString(options, "text"));
}

void TextBMFontReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* text = dynamic_cast<TextBMFont*>(widget);
    if (!text) return;
    Widget::TextureResType type;
    // getResourcePath needs somewhere to put the type, but only the path is used here, since
    // setFntFile takes no type. A local font file is looked up in the layout's folder, and a
    // missing reference leaves the font unset.
    const std::string file = getResourcePath(options, "fileNameData", type);
    if (!file.empty()) text->setFntFile(file);
    text->setString(getString(options, "text"));
}

void TextAtlasReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* text = dynamic_cast<TextAtlas*>(widget);
    if (!text) return;
    Widget::TextureResType type;
    const std::string file = getResourcePath(options, "charMapFileData", type);
    // Text, image, cell size and start character go in together in one call. It is made even when
    // the image reference is missing, in which case `file` is empty; missing cell sizes are passed
    // as 0.
    text->setProperty(getString(options, "stringValue"), file, getInt(options, "itemWidth", 0),
                      getInt(options, "itemHeight", 0), getString(options, "startCharMap"));
}

}  // namespace engine
