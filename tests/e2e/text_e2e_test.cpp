// Typing through the real `citadel`: the events file's text and key lines go to the text field a tap
// gave the keyboard, under the field's maximum length, password mode and place holder, and the field's
// listener sees attach, insert, delete and detach in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eSupport.h"

namespace {

using namespace e2e;

// Builds the JSON of one text field. The text in extra follows a comma, so it must hold at least
// one member and no trailing comma. With the anchor at 0,0 a field reaches from x 100 to 400 and
// from y to y + 40, so a tap at 150,520 hits the field placed at y 500.
std::string field(const std::string& name, int y, const std::string& extra) {
    return R"({"classname": "TextField", "children": [], "options": {"name": ")" + name +
           R"(", "x": 100, "y": )" + std::to_string(y) +
           R"(, "width": 300, "height": 40, "anchorPointX": 0, "anchorPointY": 0, "touchAble": true, )"
           R"("fontSize": 24, )" +
           extra + "}}";
}

// Only "name" has a length limit. The flag changes nothing but passwordEnable on "pass", so
// pictures taken with either value can be compared.
std::string layout(bool password) {
    const std::string fields =
        field("name", 500, R"("placeHolder": "Your name", "maxLengthEnable": true, "maxLength": 6)") + "," +
        field(
            "pass", 400,
            std::string(R"("placeHolder": "Password", "passwordEnable": )") + (password ? "true" : "false"));
    return R"({"designWidth": 960, "designHeight": 640, "textures": [], "widgetTree": )"
           R"({"classname": "Panel", "children": [)" +
           fields + R"(], "options": {"name": "form", "width": 960, "height": 640}}})";
}

// Each listener call prints the field, the event code and the field's text, control characters escaped.
const char* kScript = R"(
local function shown(text) return (text:gsub("\n", "\\n"):gsub("\t", "\\t")) end
local form
form = ScriptWidget:registerWidget("ui_form", "ui_form.ExportJson", EVENT_SHOW_LOGO_WIDGET, EVENT_HIDE_LOGO_WIDGET,
    function(bag)
        for _, name in ipairs({"name", "pass"}) do
            local field = form:findWidget(name)
            field:addEventListener(function(sender, code)
                print("e2e: " .. name .. " " .. code .. " [" .. shown(field:getString()) .. "]")
            end)
        end
    end,
    nil,
    function(s, bag) end)
)";

// A test calls write() to lay out the game, then run() with the text of an events file. printed()
// gives back what the field listeners reported.
class TextE2eTest : public ::testing::Test {
protected:
    void write(bool password) {
        const fs::path assets = _root / "assets";
        writeFile(assets / "config/System.xml", R"(<system><entry name="showFps" value="false"/></system>)");
        writeFile(assets / "publish/ui_form/ui_form.ExportJson", layout(password));
        writeFile(assets / "script/logo/logo_widget.lua", kScript);
    }
    // The frame has the layout's design size, so touch coordinates match layout coordinates. The
    // 30 frames must outlast the last event and the last snapshot; the tests go up to frame 18.
    RunResult run(const std::string& events, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = folderArgs(_root);
        args.insert(args.end(),
                    {"--frame-size", "960x640", "--frames", "30", "--events", writeEvents(_root, events)});
        args.insert(args.end(), extra.begin(), extra.end());
        return runCitadel(args, _root);
    }
    std::vector<std::string> printed(const RunResult& r) {
        std::vector<std::string> lines;
        // Keeps only the listener's own lines and cuts their five-character "e2e: " mark, so other
        // script output cannot disturb the comparison.
        for (const auto& line : r.outLines)
            if (line.rfind("e2e: ", 0) == 0) lines.push_back(line.substr(5));
        return lines;
    }
    TempDir _tmp{"citadel-text-e2e"};
    const fs::path _root = _tmp.path();
};

// Events codes: 0 attach, 1 detach, 2 insert, 3 delete.
TEST_F(TextE2eTest, TypingReachesTheFieldThatHasTheKeyboard) {
    write(true);
    // The limit counts characters, not bytes. Zoë and the dash make 4, é and the tab fill the
    // field to 6, and the third character of frame 6 is cut off. Two backspaces remove the tab and
    // then the whole two-byte é, leaving 4, so of the three characters in frame 10 only a and the
    // backslash fit.
    RunResult r =
        run("2 text before any tap\n"
            "3 touch began 0:150,520\n"
            "3 touch ended 0:150,520\n"
            "4 text Zo\xC3\xAB\n"
            "5 text -\n"
            "# the limit is 6 characters: of these three only two fit\n"
            "6 text \\xc3\\xa9\\t\xE6\x97\xA5\n"
            "7 text x\n"
            "8 key backspace\n"
            "9 key backspace\n"
            "10 text a\\\\b\n"
            "11 key enter\n"
            "12 text lost\n"
            "12 key backspace\n"
            "12 key enter\n"
            "14 touch began 0:150,420\n"
            "14 touch ended 0:150,420\n"
            "15 text  s3cr3t\\n\n"
            "# a tap on the other field moves the keyboard there\n"
            "16 touch began 0:150,520\n"
            "16 touch ended 0:150,520\n"
            "# a touch outside it puts the keyboard away\n"
            "17 touch began 0:800,100\n"
            "17 touch ended 0:800,100\n"
            "18 text gone\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The x of frame 7 has no entry, since a full field sends no insert event. Moving the keyboard
    // detaches "pass" before "name" attaches, and "name" still has its earlier text. The listener
    // reads the typed text of the password field, not its mask, and the newline typed there does
    // not detach it as key enter does for "name".
    const std::vector<std::string> want = {
        "name 0 []",
        "name 2 [Zo\xC3\xAB]",
        "name 2 [Zo\xC3\xAB-]",
        "name 2 [Zo\xC3\xAB-\xC3\xA9\\t]",
        "name 3 [Zo\xC3\xAB-\xC3\xA9]",
        "name 3 [Zo\xC3\xAB-]",
        "name 2 [Zo\xC3\xAB-a\\]",
        "name 1 [Zo\xC3\xAB-a\\]",
        "pass 0 []",
        "pass 2 [ s3cr3t\\n]",
        "pass 1 [ s3cr3t\\n]",
        "name 0 [Zo\xC3\xAB-a\\]",
        "name 1 [Zo\xC3\xAB-a\\]",
    };
    EXPECT_EQ(printed(r), want) << r.out;
    for (const char* line : {"citadel: frame 2: text dropped: no text field has the keyboard",
                             "citadel: frame 12: text dropped: no text field has the keyboard",
                             "citadel: frame 12: key backspace dropped: no text field has the keyboard",
                             "citadel: frame 12: key enter dropped: no text field has the keyboard",
                             "citadel: frame 18: text dropped: no text field has the keyboard"})
        EXPECT_TRUE(r.logged(line)) << line << "\n" << r.err;
    // Exactly the five lines above: characters cut by the length limit are not logged as dropped,
    // because a field did have the keyboard.
    EXPECT_EQ(r.countContaining("dropped"), 5u) << r.err;
}

// What the fields show: a password field one style character per character typed, an emptied field its
// place holder again (the frames compared pixel for pixel with a plain field typed "***").
TEST_F(TextE2eTest, PasswordFieldsShowTheirMaskAndEmptyFieldsTheirPlaceHolder) {
    const std::string typed = (_root / "typed.png").string(), emptied = (_root / "emptied.png").string(),
                      plain = (_root / "plain.png").string(), before = (_root / "before.png").string();
    write(true);
    // Each snapshot frame lies between events: 2 before the first tap, 5 after abc is typed but
    // before "name" is tapped, and 10 after the backspace of frame 8 has emptied "name" again.
    RunResult r =
        run("3 touch began 0:150,420\n3 touch ended 0:150,420\n4 text abc\n"
            "6 touch began 0:150,520\n6 touch ended 0:150,520\n7 text x\n8 key backspace\n",
            {"--snapshot", "2:" + before, "--snapshot", "5:" + typed, "--snapshot", "10:" + emptied});
    // Stop here on failure, since the comparisons below mean nothing without the pictures of a
    // completed run.
    ASSERT_EQ(r.status, 0) << r.err;
    // Same folder and same layout, but "pass" is now a plain field, so typed asterisks are drawn
    // as they are.
    write(false);
    r = run("3 touch began 0:150,420\n3 touch ended 0:150,420\n4 text ***\n", {"--snapshot", "10:" + plain});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(before), readFile(typed)) << "typing shows";
    // At frame 5 the keyboard belongs to "pass" and at frame 10 to "name", so equal files also
    // require that holding the keyboard leaves no visible mark.
    EXPECT_EQ(readFile(typed), readFile(emptied)) << "the name field shows its place holder again";
    EXPECT_EQ(readFile(typed), readFile(plain)) << "abc in a password field shows as ***";
}

}  // namespace
