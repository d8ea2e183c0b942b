// Typing into the console: editing keys, history recall, Tab completion, scrolling, the toggle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console_test_support.h"

namespace {

using console_test::registerDummyCommands;
using console_test::typeLine;
using console_test::typeText;

// The console has no font or screen, so these tests only read its state. It is shown in SetUp
// because a hidden console ignores every code except Toggle.
class ConsoleInput : public ::testing::Test {
protected:
    Console console{nullptr, nullptr};
    void SetUp() override {
        registerDummyCommands(console);
        console.setShown(true);
    }
    // The command line must be exactly the text before the caret after every key.
    void expectLine(const std::string& expected) {
        EXPECT_EQ(std::string(console.commandLine()), expected);
        // The caret counts the prompt in column 0, so it is one past the text length; an empty
        // line has the caret at 1.
        EXPECT_EQ(console.caret(), static_cast<int32_t>(expected.size()) + 1);
    }
};

// One key (or typed text when key is 0) and the command line after it.
struct Step {
    // A key of 0 marks a step that types text; typeKey ignores code 0 anyway, so no real key is
    // lost.
    int key;
    const char* text;
    const char* line;
};

void runSteps(Console& console, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].key == 0) {
            typeText(console, steps[i].text);
        } else {
            console.typeKey(steps[i].key);
        }
        // ASSERT stops at the first step that goes wrong, and the step index shows which one.
        ASSERT_EQ(std::string(console.commandLine()), steps[i].line) << "after step " << i;
        ASSERT_EQ(console.caret(), static_cast<int32_t>(std::string(steps[i].line).size()) + 1) << "after step " << i;
    }
}

// "ori" is typed but never entered; once Up replaces it, walking back down ends on an empty line,
// so unsent text is not kept.
TEST_F(ConsoleInput, UpAndDownWalkTheHistory) {
    typeLine(console, "grid");
    typeLine(console, "aim");
    runSteps(console, {
                          {0, "ori", "ori"},
                          {KeyCode::Up, "", "aim"},
                          {KeyCode::Up, "", "grid"},
                          {KeyCode::Up, "", ""},  // past the oldest: the empty slot after the current one
                          {KeyCode::Down, "", "grid"},
                          {KeyCode::Down, "", "aim"},
                          {KeyCode::Down, "", ""},  // back at the line being edited, now empty
                          {KeyCode::Down, "", ""},  // nothing newer
                          {KeyCode::Up, "", "aim"},
                      });
}

// With one stored line, Up past it stays on the empty slot however often it is pressed, and Down
// from there returns the stored line.
TEST_F(ConsoleInput, UpPastTheOldestStaysEmptyUntilTheRingFills) {
    typeLine(console, "grid");
    runSteps(console, {{KeyCode::Up, "", "grid"},
                       {KeyCode::Up, "", ""},
                       {KeyCode::Up, "", ""},
                       {KeyCode::Up, "", ""},
                       {KeyCode::Down, "", "grid"}});
}

// Two identical lines in a row are both kept, so Up recalls "aim" twice before reaching the empty
// slot.
TEST_F(ConsoleInput, DuplicatesAreStoredAsRun) {
    typeLine(console, "aim");
    typeLine(console, "aim");
    runSteps(console, {{KeyCode::Up, "", "aim"}, {KeyCode::Up, "", "aim"}, {KeyCode::Up, "", ""}});
}

// The edited recall "grid 2" is stored as the newest line, and the "grid" it came from stays in
// the history unchanged.
TEST_F(ConsoleInput, RecalledLineRunsAndIsStoredAgain) {
    typeLine(console, "grid");
    typeLine(console, "aim");
    console.typeKey(KeyCode::Up);
    console.typeKey(KeyCode::Up);
    typeText(console, " 2");
    console.typeKey(KeyCode::Enter);
    expectLine("");
    runSteps(console, {{KeyCode::Up, "", "grid 2"}, {KeyCode::Up, "", "aim"}, {KeyCode::Up, "", "grid"}});
}

// 31 lines fill the history, so Up stops on the oldest, line0, instead of passing to the empty
// slot as in the test above; Down from line0 gives line1.
TEST_F(ConsoleInput, FullRingStopsOnTheOldestLine) {
    for (int i = 0; i < 31; ++i) typeLine(console, "line" + std::to_string(i));
    for (int i = 30; i >= 0; --i) {
        console.typeKey(KeyCode::Up);
        ASSERT_EQ(std::string(console.commandLine()), "line" + std::to_string(i));
    }
    for (int i = 0; i < 5; ++i) {
        console.typeKey(KeyCode::Up);
        expectLine("line0");
    }
    console.typeKey(KeyCode::Down);
    expectLine("line1");
}

// Of 45 entered lines the newest 31 are kept, line14 to line44 (45 - 31 = 14), so 60 Ups stop on
// line14.
TEST_F(ConsoleInput, OverfullRingKeepsTheNewest31) {
    for (int i = 0; i < 45; ++i) typeLine(console, "line" + std::to_string(i));
    for (int i = 0; i < 60; ++i) console.typeKey(KeyCode::Up);
    expectLine("line14");
    console.typeKey(KeyCode::Down);
    expectLine("line15");
}

// Empty Enters store nothing, so the full history still starts at line0 and ends at line30.
TEST_F(ConsoleInput, EmptyEnterStoresNothingAndKeepsTheOldestLine) {
    for (int i = 0; i < 31; ++i) typeLine(console, "line" + std::to_string(i));
    console.typeKey(KeyCode::Enter);
    console.typeKey(KeyCode::Enter);
    expectLine("");
    console.typeKey(KeyCode::Up);
    expectLine("line30");
    for (int i = 0; i < 40; ++i) console.typeKey(KeyCode::Up);
    expectLine("line0");
}

// Entering the empty recalled slot resets browsing: Down finds nothing newer, and Up starts again
// from the newest line, "aim".
TEST_F(ConsoleInput, EnterAfterRecallStartsBrowsingFromTheNewest) {
    typeLine(console, "grid");
    typeLine(console, "aim");
    console.typeKey(KeyCode::Up);
    console.typeKey(KeyCode::Up);
    console.typeKey(KeyCode::Up);  // empty line
    console.typeKey(KeyCode::Enter);
    runSteps(console, {{KeyCode::Down, "", ""}, {KeyCode::Up, "", "aim"}});
}

struct TabCase {
    const char* typed;
    const char* line;
};

class TabCompletion : public ConsoleInput, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabCompletion, ReplacesTheLineWithNameAndBlank) {
    typeText(console, GetParam().typed);
    console.typeKey(KeyCode::Tab);
    expectLine(GetParam().line);
}

// Each case with a match expects the match registered last in kEditorCommands (for "s",
// set_background; for "p", palette_ex), followed by a blank. Uppercase text, text with a blank in
// it, "!c", "x" and an empty line are left as typed.
INSTANTIATE_TEST_SUITE_P(Console, TabCompletion,
                         ::testing::Values(TabCase{"sav", "save_mappings_s1 "},
                                           TabCase{"save_mappings", "save_mappings_s1 "},
                                           TabCase{"s", "set_background "}, TabCase{"cl", "clear "},
                                           TabCase{"dele", "delete_mappings "}, TabCase{"del", "del_fragment "},
                                           TabCase{"p", "palette_ex "},
                                           TabCase{"edit", "edit "}, TabCase{"x", "x"}, TabCase{"", ""},
                                           TabCase{"!c", "!c"}, TabCase{"Clear", "Clear"},
                                           TabCase{"clear extra", "clear extra"}));

// The second Tab leaves "grid " as it is.
TEST_F(ConsoleInput, TabTwiceKeepsTheCompletion) {
    typeText(console, "gr");
    console.typeKey(KeyCode::Tab);
    console.typeKey(KeyCode::Tab);
    expectLine("grid ");
}

// Left deletes the character before the caret just as Backspace does, and neither key removes the
// prompt on an empty line.
TEST_F(ConsoleInput, BackspaceAndLeftDeleteButNeverThePrompt) {
    runSteps(console, {{KeyCode::Backspace, "", ""},
                       {0, "abc", "abc"},
                       {KeyCode::Backspace, "", "ab"},
                       {KeyCode::Left, "", "a"},
                       {0, "z", "az"},
                       {KeyCode::Left, "", "a"},
                       {KeyCode::Left, "", ""},
                       {KeyCode::Left, "", ""},
                       {KeyCode::Backspace, "", ""},
                       {0, " ~", " ~"}});
}

// Keys beyond 254 characters are dropped; after one Backspace only one slot is free, so 'y' fits
// and 'z' is dropped.
TEST_F(ConsoleInput, LineHoldsAtMost254Characters) {
    typeText(console, std::string(300, 'x'));
    expectLine(std::string(254, 'x'));
    console.typeKey(KeyCode::Backspace);
    typeText(console, "yz");
    expectLine(std::string(253, 'x') + "y");
}

// A line at the 254-character limit is stored and recalled without being cut.
TEST_F(ConsoleInput, LongestLineRecallsWhole) {
    typeLine(console, std::string(254, 'w'));
    console.typeKey(KeyCode::Up);
    expectLine(std::string(254, 'w'));
}

TEST_F(ConsoleInput, OtherCodesAreIgnored) {
    typeText(console, "ab");
    console.print("x\n");
    // The codes include negative values and values above 255; none changes the line, the shown
    // state, the scroll position or the last opened line.
    for (int code : {0, 27, 131, 132, 133, 134, 135, 144, 145, 146, 147, 148, 153, 200, 253, 255, -1, 256, 1000}) {
        console.typeKey(code);
        ASSERT_EQ(std::string(console.commandLine()), "ab") << code;
        ASSERT_TRUE(console.shown()) << code;
        ASSERT_EQ(console.scrollBack(), 0) << code;
        // print("x\n") opened exactly one line, so lastLine is CONSOLE_LINES and no ignored code
        // opened another.
        ASSERT_EQ(console.lastLine(), CONSOLE_LINES) << code;
    }
}

struct ScrollCase {
    const char* name;
    // Each pair presses a key the given number of times, in list order.
    std::vector<std::pair<int, int>> keys;  // key, times
    int32_t scrollBack;
};

class ScrollKeys : public ConsoleInput, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollKeys, MoveTheViewWithinItsLimits) {
    for (auto [key, times] : GetParam().keys) {
        for (int i = 0; i < times; ++i) console.typeKey(key);
    }
    EXPECT_EQ(console.scrollBack(), GetParam().scrollBack);
}

// Each PageUp moves the view 2 lines back, up to 400, and PageDown moves it 2 forward, down to 0.
// Ten PageUps and three PageDowns give 20 - 6 = 14, and 201 PageUps stop at 400 instead of 402.
// End jumps to 400 and Home to 0.
INSTANTIATE_TEST_SUITE_P(
    Console, ScrollKeys,
    ::testing::Values(ScrollCase{"PageUpOnce", {{KeyCode::PageUp, 1}}, 2},
                      ScrollCase{"PageUp199Times", {{KeyCode::PageUp, 199}}, 398},
                      ScrollCase{"PageUp201TimesStopsAt400", {{KeyCode::PageUp, 201}}, 400},
                      ScrollCase{"PageDownAtZero", {{KeyCode::PageDown, 3}}, 0},
                      ScrollCase{"UpThenDown", {{KeyCode::PageUp, 10}, {KeyCode::PageDown, 3}}, 14},
                      ScrollCase{"EndIsOldest", {{KeyCode::End, 1}}, 400},
                      ScrollCase{"EndThenPageDown", {{KeyCode::End, 1}, {KeyCode::PageDown, 1}}, 398},
                      ScrollCase{"HomeIsNewest", {{KeyCode::PageUp, 7}, {KeyCode::Home, 1}}, 0},
                      ScrollCase{"EndThenHome", {{KeyCode::End, 1}, {KeyCode::Home, 1}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleToggle, ToggleWhileHiddenShowsAndTypesNothing) {
    Console console(nullptr, nullptr);
    ASSERT_FALSE(console.shown());
    console.typeKey(KeyCode::Toggle);
    EXPECT_TRUE(console.shown());
    EXPECT_EQ(console.commandLine(), "");
    EXPECT_EQ(console.caret(), 1);
    // CONSOLE_LINES - 1 is the "no line opened yet" value, so toggling prints nothing.
    EXPECT_EQ(console.lastLine(), CONSOLE_LINES - 1);

    typeText(console, "ab");
    console.typeKey(KeyCode::Toggle);
    EXPECT_FALSE(console.shown());
    // Hiding the console keeps the typed text, and showing it again brings the text back.
    EXPECT_EQ(console.commandLine(), "ab");
    console.typeKey(KeyCode::Toggle);
    EXPECT_TRUE(console.shown());
    EXPECT_EQ(console.commandLine(), "ab");
}

TEST(ConsoleToggle, HiddenConsoleIgnoresEveryOtherCode) {
    Console console(nullptr, nullptr);
    int runs = 0;
    console.registerCommand("grid", [&](CommandArgs&, Console&) { ++runs; });
    for (int code = 0; code < 256; ++code) {
        // Enter is among these codes, so the typeLine call below cannot run "grid" either.
        if (code != KeyCode::Toggle) console.typeKey(code);
    }
    typeLine(console, "grid");
    EXPECT_FALSE(console.shown());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(console.commandLine(), "");
    EXPECT_EQ(console.scrollBack(), 0);
    EXPECT_EQ(console.lastLine(), CONSOLE_LINES - 1);
}

struct ViewCase {
    int length;  // characters typed
    bool caretVisible;
    std::string row;
};

std::string typedText(int length) {
    std::string text;
    // The text cycles through 'a' to 'z', so any cut is visible in the expected row.
    for (int i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

class CommandLineView : public ConsoleInput, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(CommandLineView, KeepsTheCaretInView) {
    typeText(console, typedText(GetParam().length));
    const auto row = console.commandLineRow(GetParam().caretVisible);
    EXPECT_EQ(std::string(row.data(), row.size()), GetParam().row);
}

// The row is 38 columns and shows the last 38 characters of prompt, text and caret, with a blank
// in the caret's place when it is hidden. At 40 characters, 1 + 40 + 1 = 42, so 4 scroll out (the
// prompt and three letters); at 254, 256 - 38 = 218 go, which leaves the text from index 217 on.
INSTANTIATE_TEST_SUITE_P(
    Console, CommandLineView,
    ::testing::Values(ViewCase{0, true, ">_" + std::string(36, ' ')},
                      ViewCase{0, false, std::string(38, ' ').replace(0, 1, ">")},
                      ViewCase{4, true, ">abcd_" + std::string(32, ' ')},
                      // 36 characters: prompt, text and caret fill the 38 columns exactly.
                      ViewCase{36, true, ">" + typedText(36) + "_"},
                      // 37 characters: the prompt scrolls out.
                      ViewCase{37, true, typedText(37) + "_"},
                      // 40 characters: the prompt and the first three are out of view.
                      ViewCase{40, true, typedText(40).substr(3) + "_"},
                      ViewCase{40, false, typedText(40).substr(3) + " "},
                      ViewCase{254, true, typedText(254).substr(217) + "_"}));

TEST(ConsoleCaret, BlinksEveryQuarterSecond) {
    const std::vector<std::pair<double, bool>> cases = {
        {0.0, false}, {0.24, false}, {0.25, true}, {0.49, true}, {0.5, false}, {0.75, true},
        {1.0, false}, {1.3, true},   {12345.26, true}, {-0.1, false}};
    for (auto [time, visible] : cases) EXPECT_EQ(Console::caretVisible(time), visible) << time;
}

}  // namespace
