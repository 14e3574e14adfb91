// The desktop window in the test process, on SDL's offscreen video driver: SDL input events become the
// engine's touches, keys and lifecycle calls, and the window shows the renderer's frame.
#include "Window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/EngineState.h"
#include "E2eSupport.h"
#include "engine/base/Application.h"
#include "engine/base/Director.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListener.h"
#include "engine/base/GLView.h"
#include "engine/base/TraceDoor.h"
#include "engine/base/Touch.h"
#include "engine/render/Image.h"
#include "engine/render/software/SoftwareRenderer.h"
#include "engine/ui/TextField.h"

namespace {

using namespace engine;

// Writes into the same list as the fixture's touch and key listeners, so a test can check the
// order of lifecycle calls against input. It holds only a reference, so the list must outlive it.
class RecordingApp : public Application {
public:
    explicit RecordingApp(std::vector<std::string>& calls) : _calls(calls) {}
    bool onLaunch() override { return true; }
    void onEnterBackground() override { _calls.push_back("background"); }
    void onEnterForeground() override { _calls.push_back("foreground"); }

private:
    std::vector<std::string>& _calls;
};

// Pushed events wait in SDL's queue until pollInput() is called. The tests therefore queue a whole
// sequence, poll once, and compare everything the game was told with a list.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The director is shared by the whole process, so state left by an earlier test has to go
        // before the view and listeners are set up.
        testsupport::freshEngineState();
        auto* director = Director::getInstance();
        // 2 frame pixels per design unit.
        GLView* view = GLView::create("test");
        // 96x64 over 48x32 gives a scale of 2 on both axes, so SHOW_ALL leaves no borders and the
        // expected coordinates need no offset.
        view->setFrameSize(96, 64);
        view->setDesignResolutionSize(48, 32, ResolutionPolicy::SHOW_ALL);
        director->setOpenGLView(view);
        auto* touches = EventListenerTouchOneByOne::create();
        // Makes one handler per phase, each adding a line such as "began 0 10,25": phase, touch id
        // and design position. The casts drop fractions, so 24.5 is written as 24.
        auto note = [this](const char* phase) {
            return [this, phase](Touch* t, Event*) {
                calls.push_back(std::string(phase) + " " + std::to_string(t->getID()) + " " +
                                std::to_string(int(t->getLocation().x)) + "," +
                                std::to_string(int(t->getLocation().y)));
            };
        };
        // Returning true claims the touch for this listener, so that its later phases are
        // delivered here too.
        touches->onTouchBegan = [note](Touch* t, Event* e) {
            note("began")(t, e);
            return true;
        };
        touches->onTouchMoved = note("moved");
        touches->onTouchEnded = note("ended");
        touches->onTouchCancelled = note("cancelled");
        director->getEventDispatcher()->addEventListenerWithFixedPriority(touches, 1);
        auto* keys = EventListenerKeyboard::create();
        // Listens for the release although the tests push only SDL_KEYDOWN, so the window has to
        // deliver a release for a press alone.
        keys->onKeyReleased = [this](EventKeyboard::KeyCode code, Event*) {
            if (code == EventKeyboard::KeyCode::KEY_BACK) calls.push_back("back");
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(keys, 1);
        std::string error;
        std::string glError;
        window = Window::open(app, 96, 64, false, error, glError);
        ASSERT_TRUE(window) << error;
    }
    // The listeners capture the fixture, so they are dropped here while it and its list still
    // exist.
    void TearDown() override { testsupport::freshEngineState(); }

    void push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        // SDL copies the event into its queue, so a local one may be passed, and returns 1 only if
        // it was added. The assertion leaves only this helper: the test goes on, but is marked as
        // failed.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Positions are frame pixels with y down. Motion and button events keep them in different
    // members of the SDL_Event union, hence the two branches.
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x, e.button.y = y;
        }
        push(e);
    }
    void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        push(e);
    }

    // Declared before app, which binds a reference to it, and before window, so it is destroyed
    // after both.
    std::vector<std::string> calls;
    RecordingApp app{calls};
    std::unique_ptr<Window> window;
};

TEST_F(WindowInputTest, MouseKeysAndFocusReachTheGame) {
    mouse(SDL_MOUSEMOTION, 10, 10);  // no button down: no touch
    mouse(SDL_MOUSEBUTTONDOWN, 20, 14);
    mouse(SDL_MOUSEMOTION, 30, 14);
    mouse(SDL_MOUSEBUTTONUP, 40, 60);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    push(key);
    mouse(SDL_MOUSEBUTTONDOWN, 2, 2);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // a press in progress is cancelled
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // One poll handles all eight queued events. The first motion yields no line and the lost focus
    // yields two, "cancelled" and then "background", so eight lines are expected.
    EXPECT_TRUE(window->pollInput());
    // Frame pixels (y down) to design units (y up): x / 2, (64 - y) / 2.
    const std::vector<std::string> want = {"began 0 10,25", "moved 0 15,25",    "ended 0 20,2", "back",
                                           "began 0 1,31",  "cancelled 0 1,31", "background",   "foreground"};
    // The cancelled touch reports where the mouse is; only its phase and order matter here.
    ASSERT_EQ(calls.size(), want.size()) << ::testing::PrintToString(calls);
    for (size_t i = 0; i < want.size(); ++i) {
        // rfind with position 0 tests for a prefix: only "cancelled 0 " has to match, not the
        // coordinates.
        if (want[i].rfind("cancelled", 0) == 0)
            EXPECT_EQ(calls[i].rfind("cancelled 0 ", 0), 0u) << calls[i];
        else
            EXPECT_EQ(calls[i], want[i]);
    }

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // A quit request is reported through the return value, where ordinary input gave true.
    EXPECT_FALSE(window->pollInput());
}

TEST_F(WindowInputTest, TheWindowShowsTheFrameAsDrawn) {
    SoftwareRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.setFrameSize(96, 64, error));
    // The quad spans only x 0 to 48 and has red and blue corners, so the picture is uneven in both
    // directions. A flipped or mirrored window image would not compare equal.
    renderer.fillQuad({0, 64}, {48, 64}, {0, 0}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255},
                      {0, 0, 255, 255});
    window->present(renderer);
    e2e::TempDir dir("citadel-window");
    const std::string file = (dir.path() / "window.png").string();
    ASSERT_TRUE(window->capture(renderer, file, error)) << error;
    const std::string bytes = e2e::readFile(file);
    Image shown;
    ASSERT_TRUE(decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), shown, error))
        << error;
    // The size is asserted before the pixels are compared, because the comparison takes its length
    // from the decoded image (96 * 64 * 4 = 24576 bytes) and would read past the renderer's pixels
    // if that image were larger.
    ASSERT_EQ(shown.width, 96);
    ASSERT_EQ(shown.height, 64);
    EXPECT_TRUE(std::equal(shown.rgba.begin(), shown.rgba.end(), renderer.pixels()));
}

// The keyboard types into the field that has it: text input is on only while one does, Backspace takes
// a character back and Enter hands the keyboard back.
TEST_F(WindowInputTest, TheKeyboardTypesIntoTheAttachedField) {
    RefPtr<TextField> field(TextField::create("Name", "", 20));
    std::vector<int> events;
    // Event types are kept as plain numbers so that the whole sequence can be compared at once.
    field->addEventListener([&](Ref*, TextField::EventType e) { events.push_back(int(e)); });
    auto text = [this](const char* typed) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event holds a small fixed array; SDL_strlcpy cuts longer text to fit and always ends
        // it with a zero.
        SDL_strlcpy(e.text.text, typed, sizeof e.text.text);
        push(e);
    };
    auto key = [this](SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        push(e);
    };

    EXPECT_TRUE(window->pollInput());
    EXPECT_FALSE(SDL_IsTextInputActive()) << "no field has the keyboard";
    // With no field attached this key must do nothing: the event list checked below starts with
    // the attach, and the back key must not be recorded either.
    key(SDLK_BACKSPACE);
    EXPECT_TRUE(window->pollInput());

    field->attachWithIME();
    // The poll comes between attaching and the check, so SDL's text input is looked at after the
    // window has had a turn.
    EXPECT_TRUE(window->pollInput());
    EXPECT_TRUE(SDL_IsTextInputActive());
    // The last letter is two bytes in UTF-8, so the second Backspace shows that whole characters
    // are deleted. The text goes "Zoë", "Zoë!", "Zoë", "Zo", "Zoe"; removing one byte would leave
    // a stray C3 before the "e".
    text("Zo\xC3\xAB");
    text("!");
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE, true);  // held down: each repeat deletes
    text("e");
    key(SDLK_RETURN);
    text("late");  // after Enter nothing has the keyboard
    EXPECT_TRUE(window->pollInput());
    EXPECT_EQ(field->getString(), "Zoe");
    // 0 is the attach, 2 an insertion, 3 a deletion and 1 the detach by Enter. "Zoë" arrives as
    // one text event and so counts as one insertion, and "late" adds none.
    EXPECT_EQ(events, (std::vector<int>{0, 2, 2, 3, 3, 2, 1}));
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_TRUE(calls.empty()) << "typing is not the back key";
}

// What a recording run's door is told of the window's input, and a replay's window taking none.
struct InputDoor : TraceDoor {
    // Switched during the test, so the same window is tried first as recording and then as
    // replaying.
    bool replay = false;
    std::vector<std::string> lines;
    bool replaying() const override { return replay; }
    void connectionState(int, State, const std::string&) override {}
    void received(int, const uint8_t*, size_t) override {}
    void sent(int, const uint8_t*, size_t) override {}
    void input(const std::string& line) override { lines.push_back(line); }
};

TEST_F(WindowInputTest, ARecordingHearsTheWindowsInputAsEventLinesAndAReplayIgnoresIt) {
    InputDoor door;
    // The door is a local variable while the pointer to it is global, so it has to be cleared
    // before the test returns, as the last line does.
    setTraceDoor(&door);
    RefPtr<TextField> field(TextField::create("Name", "", 20));
    field->attachWithIME();
    EXPECT_TRUE(window->pollInput());
    // Odd pixels are chosen to give halves: 21 / 2 = 10.5 and (64 - 15) / 2 = 24.5. The event line
    // keeps the fraction that the fixture's own list drops.
    mouse(SDL_MOUSEBUTTONDOWN, 21, 15);
    mouse(SDL_MOUSEBUTTONUP, 21, 15);
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // A backslash and a tab in the typed text show the escaping: the line has the backslash
    // doubled and the tab written as \x09, so it stays on one line.
    SDL_strlcpy(typed.text.text, "a\\b\tc", sizeof typed.text.text);
    push(typed);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    push(key);
    // Enter comes before Escape so that the field has given up the keyboard by the time the back
    // key is pressed.
    key.key.keysym.sym = SDLK_ESCAPE;
    push(key);
    // The touch has already ended, so losing focus adds "background" with no cancelled touch
    // before it.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(window->pollInput());
    EXPECT_EQ(door.lines, (std::vector<std::string>{"touch began 0:10.5,24.5", "touch ended 0:10.5,24.5",
                                                    "text a\\\\b\\x09c", "key enter", "key back", "background",
                                                    "foreground"}));

    door.replay = true;
    // The recording half also reached the game and filled this list, so it is emptied before
    // checking that a replay adds nothing.
    calls.clear();
    mouse(SDL_MOUSEBUTTONDOWN, 21, 15);
    mouse(SDL_MOUSEBUTTONUP, 21, 15);
    key.key.keysym.sym = SDLK_ESCAPE;
    push(key);
    EXPECT_TRUE(window->pollInput());
    EXPECT_TRUE(calls.empty()) << ::testing::PrintToString(calls);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // Closing the window still works during a replay, although its mouse and keys are ignored.
    EXPECT_FALSE(window->pollInput());
    setTraceDoor(nullptr);
}

}  // namespace
