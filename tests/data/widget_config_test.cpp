/*
 * Checks that z-orders are found by the full controller name, first from a file written by the
 * test and then from the demo configuration. The first test uses a local manager and a full path;
 * the second uses the shared instance and a relative name, so it has to set the search paths and
 * undo both at its end.
 */
#include "data/WidgetConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestSupport.h"

namespace {

TEST(WidgetConfig, ZOrdersByControllerName) {
    TempDir dir;
    std::string path = dir.write("publish/widgets.xml", R"(<widgets>
        <widget name="ui_prompt/ui_prompt.ExportJson" zorder="100"/>
        <widget name="ui_tips/ui_tips.ExportJson" zorder="10"/>
        <w name="negative/n.ExportJson" zorder="-5"/>
        <w name="text/t.ExportJson" zorder="high"/>
        <w name="prefix/p.ExportJson" zorder=" 7th"/>
        <w name="ui_tips/ui_tips.ExportJson" zorder="20"/>
    </widgets>)");
    WidgetConfigManager widgets;
    ASSERT_TRUE(widgets.load(path.c_str()));
    // The later ui_tips entry wins, hence 20 and not 10. A zorder that is no number loads as 0,
    // and " 7th" is read as 7.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"ui_prompt/ui_prompt.ExportJson", 100},
        {"ui_tips/ui_tips.ExportJson", 20},
        {"negative/n.ExportJson", -5},
        {"text/t.ExportJson", 0},
        {"prefix/p.ExportJson", 7},
    };
    for (const auto& [name, zorder] : expected) {
        const WidgetConfig* config = widgets.findById(name);
        ASSERT_NE(config, nullptr) << name;
        EXPECT_EQ(config->getZOrder(), zorder) << name;
        EXPECT_EQ(config->getName(), name);
    }
    EXPECT_EQ(widgets.findById("ui_missing/ui_missing.ExportJson"), nullptr);
    // The list keeps both ui_tips records: six elements, five names.
    EXPECT_EQ(widgets.getRecords().size(), 6u);
}

TEST(WidgetConfig, DemoConfigurationLoadsThroughTheSearchPaths) {
    useSearchPaths({std::string(CITADEL_SOURCE_DIR) + "/examples/demo/"});
    auto* widgets = WidgetConfigManager::getInstance();
    EXPECT_TRUE(widgets->load("publish/widgets.xml"));
    const WidgetConfig* prompt = widgets->findById("ui_prompt/ui_prompt.ExportJson");
    ASSERT_NE(prompt, nullptr);
    EXPECT_GT(prompt->getZOrder(), 0);
    WidgetConfigManager::destroyInstance();
    // getInstance() creates a new, empty table here, so it has to be destroyed once more.
    EXPECT_EQ(WidgetConfigManager::getInstance()->findById("ui_prompt/ui_prompt.ExportJson"), nullptr);
    WidgetConfigManager::destroyInstance();
    engine::FileUtils::getInstance()->reset();
}

}  // namespace
