// The output ring: word wrap, lazy line opening, carriage return, clear, and what Enter prints.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_commands.h"
#include "console_test_support.h"

namespace {

using console_test::trimmed;
using console_test::typeLine;

// The lines opened since the console was created or cleared, trailing blanks cut.
std::vector<std::string> openedLines(const Console& console) {
    std::vector<std::string> lines;
    // Opened lines are numbered from CONSOLE_LINES, so when lastLine is still CONSOLE_LINES - 1
    // the loop runs no times and the result is empty.
    for (int32_t n = CONSOLE_LINES; n <= console.lastLine(); ++n) lines.push_back(trimmed(console.ringLine(n)));
    return lines;
}

struct PrintCase {
    const char* name;
    // Each piece is a separate print call, so state such as a pending carriage return carries from
    // one piece to the next.
    std::vector<std::string> pieces;  // printed one after another
    std::vector<std::string> lines;
};

class PrintTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintTest, OpensWrapsAndRewritesLines) {
    Console console(nullptr, nullptr);
    for (const auto& piece : GetParam().pieces) console.print(piece);
    EXPECT_EQ(openedLines(console), GetParam().lines);
}

const std::string k50(50, 'q');
const std::string k38(38, 'q');
const std::string k30(30, 'x');

// Lines are 38 columns. A word that would pass column 38 moves to the next line (30 + 1 + 10 = 41
// moves, 28 + 1 + 9 = 38 stays), while a word of 38 or more is split at the column instead. A line
// is opened only by the first character printed into it, so a trailing line feed opens nothing,
// and filling column 38 followed by a line feed leaves an empty line.
INSTANTIATE_TEST_SUITE_P(
    Console, PrintTest,
    ::testing::Values(
        PrintCase{"FiftyLettersSplitAt38", {k50}, {std::string(38, 'q'), std::string(12, 'q')}},
        PrintCase{"EightyLettersSplitEvery38", {std::string(80, 'q')}, {k38, k38, "qqqq"}},
        PrintCase{"LongWordAfterShortOnes", {"a b " + std::string(40, 'q') + " end"},
                  {"a b " + std::string(34, 'q'), "qqqqqq end"}},
        PrintCase{"LineFeedsBetweenLetters", {"a\n\n\nb"}, {"a", "", "", "b"}},
        PrintCase{"CarriageReturnRewritesTheLine", {"abc\rX"}, {"X"}},
        PrintCase{"CarriageReturnAcrossPrints", {"progress 10%\r", "progress 20%\r", "done.\n"}, {"done."}},
        PrintCase{"TrailingLineFeedOpensNothing", {"hello\n"}, {"hello"}},
        PrintCase{"NextPrintOpensTheLine", {"one\n", "two\n"}, {"one", "two"}},
        PrintCase{"LineFeedAloneOpensOneEmptyLine", {"\n"}, {""}},
        PrintCase{"WordPastColumn38MovesDown", {k30 + " abcdefghij"}, {k30, "abcdefghij"}},
        PrintCase{"WordEndingAtColumn38Stays", {std::string(28, 'x') + " abcdefghi"},
                  {std::string(28, 'x') + " abcdefghi"}},
        PrintCase{"WordOf38IsSplitNotMoved", {"ab " + k38}, {"ab " + std::string(35, 'q'), "qqq"}},
        PrintCase{"Code127CountsAsWordCharacter", {k30 + " abcdef\x7f" "ab"}, {k30, "abcdef\x7f" "ab"}},
        PrintCase{"FullLineThenLineFeedLeavesEmptyLine", {k38 + "\nb"}, {k38, "", "b"}},
        PrintCase{"WrapCountsOnlyUpToTheBlank", {"the spritefold.\nversion 3.05.\n"},
                  {"the spritefold.", "version 3.05."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleOutput, OldLinesAreOverwrittenAfter431) {
    Console console(nullptr, nullptr);
    for (int i = 0; i < 500; ++i) console.printf("line %d\n", i);
    EXPECT_EQ(console.lastLine(), CONSOLE_LINES - 1 + 500);
    EXPECT_EQ(trimmed(console.ringLine(console.lastLine())), "line 499");
    // The oldest line still held is 431 lines back; the one before it is gone.
    EXPECT_EQ(trimmed(console.ringLine(console.lastLine() - 430)), "line 69");
    EXPECT_EQ(trimmed(console.ringLine(console.lastLine() - 431)), "line 499");
}

// Scrolling back with PageUp before clear() checks that clear also resets the scroll position, not
// just the text.
TEST(ConsoleOutput, ClearEmptiesEverything) {
    Console console(nullptr, nullptr);
    console.setShown(true);
    for (int i = 0; i < 40; ++i) console.printf("line %d\n", i);
    console.print("half");
    console.typeKey(KeyCode::PageUp);
    console.clear();
    EXPECT_EQ(console.lastLine(), CONSOLE_LINES - 1);
    EXPECT_EQ(console.column(), 0);
    EXPECT_EQ(console.scrollBack(), 0);
    // Every ring slot is blanked, not just the opened ones.
    for (int32_t n = 0; n < CONSOLE_LINES; ++n) ASSERT_EQ(trimmed(console.ringLine(n)), "") << n;
    console.print("x");
    EXPECT_EQ(openedLines(console), std::vector<std::string>{"x"});
}

// The 28 rows drawn at height 240, trailing blanks cut.
std::vector<std::string> shownRows(const Console& console) {
    std::vector<std::string> rows;
    for (int32_t r = 0; r < 28; ++r) rows.push_back(trimmed(console.outputRow(r, 28)));
    return rows;
}

// Pads the front with empty rows so that the given tail ends on row 27, the bottom of the 28 shown
// rows.
std::vector<std::string> bottomRows(std::vector<std::string> tail) {
    std::vector<std::string> rows(28 - tail.size());
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

TEST(ConsoleOutput, ClearThenVersionShowsEchoThenOutput) {
    Console console(nullptr, nullptr);
    console.registerCommand("clear", clearCommand);
    console.registerCommand("version", versionCommand);
    console.setShown(true);
    console.print("some earlier text\n");
    typeLine(console, "clear");
    // Clearing wipes the earlier text and its own echo, so all 28 rows are blank.
    EXPECT_EQ(shownRows(console), bottomRows({}));
    typeLine(console, "version");
    // The echo (a blank line, the arrows around the command, another blank) comes before the
    // command's text, and version's output ends with a blank line.
    EXPECT_EQ(shownRows(console), bottomRows({"", "==> version <==", "", "the spritefold.", "version 3.05.",
                                              "cobalt edition.", ""}));
}

TEST(ConsoleOutput, VersionPrintsExactText) {
    Console console(nullptr, nullptr);
    std::string printed;
    console.setOutputListener([&](std::string_view text) { printed += text; });
    // Calling the command directly, without Enter, means no echo, so the listener receives exactly
    // what the command prints.
    CommandArgs args("version");
    versionCommand(args, console);
    EXPECT_EQ(printed, "the spritefold.\nversion 3.05.\ncobalt edition.\n\n");
}

struct EnterCase {
    const char* name;
    const char* line;
    std::string printed;
};

class EnterTest : public ::testing::TestWithParam<EnterCase> {};

TEST_P(EnterTest, EchoesBeforeTheCommandsOwnOutput) {
    Console console(nullptr, nullptr);
    // The command prints its first argument, or an empty string when it has none.
    console.registerCommand("say", [](CommandArgs& args, Console& c) { c.printf("said %s.\n", args.arg(1).value_or("").data()); });
    console.setShown(true);
    std::string printed;
    console.setOutputListener([&](std::string_view text) { printed += text; });
    typeLine(console, GetParam().line);
    EXPECT_EQ(printed, GetParam().printed);
}

// An empty line prints only the prompt. Any other line is echoed as typed, including blanks and
// percent signs, and then followed by the command's output; a line of blanks or a "//" line gets
// no "unknown command." line, and the command name matches whatever its case.
INSTANTIATE_TEST_SUITE_P(
    Console, EnterTest,
    ::testing::Values(EnterCase{"Empty", "", ">\n"},
                      EnterCase{"Known", "say hi", "\n==> say hi <==\n\nsaid hi.\n"},
                      EnterCase{"CaseFolded", "SAY it", "\n==> SAY it <==\n\nsaid it.\n"},
                      EnterCase{"Unknown", "frobnicate 3", "\n==> frobnicate 3 <==\n\nunknown command.\n"},
                      EnterCase{"BlanksOnly", "   ", "\n==>     <==\n\n"},
                      EnterCase{"CommentOnly", "// note", "\n==> // note <==\n\n"},
                      EnterCase{"PercentSignsEchoedAsTyped", "%s%d%n", "\n==> %s%d%n <==\n\nunknown command.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleOutput, UnknownCommandRowsFollowTheEcho) {
    Console console(nullptr, nullptr);
    console.setShown(true);
    typeLine(console, "nosuch");
    EXPECT_EQ(shownRows(console), bottomRows({"", "==> nosuch <==", "", "unknown command."}));
}

TEST(ConsoleOutput, EmptyEnterPrintsPromptLine) {
    Console console(nullptr, nullptr);
    console.setShown(true);
    console.typeKey(KeyCode::Enter);
    console.typeKey(KeyCode::Enter);
    // Each empty Enter adds one ">" line with no blank lines around it, unlike the echo of a
    // non-empty line.
    EXPECT_EQ(shownRows(console), bottomRows({">", ">"}));
}

TEST(ConsoleOutput, PrintfLongerThanItsBufferIsCut) {
    Console console(nullptr, nullptr);
    std::string printed;
    console.setOutputListener([&](std::string_view text) { printed += text; });
    const std::string big(5000, 'z');
    console.printf("%s", big.c_str());
    // printf output is cut to 4095 characters, so 5000 characters arrive as 4095.
    EXPECT_EQ(printed, std::string(4095, 'z'));
}

TEST(ConsoleOutput, ScrolledRowsShowOlderLinesAndClampAtLineZero) {
    Console console(nullptr, nullptr);
    console.setShown(true);
    for (int i = 0; i < 100; ++i) console.printf("%d\n", i);
    EXPECT_EQ(trimmed(console.outputRow(27, 28)), "99");
    EXPECT_EQ(trimmed(console.outputRow(0, 28)), "72");
    console.typeKey(KeyCode::PageUp);
    EXPECT_EQ(trimmed(console.outputRow(27, 28)), "97");
    console.typeKey(KeyCode::End);
    // 400 lines back: rows before the 100 printed lines show blank ring lines.
    EXPECT_EQ(trimmed(console.outputRow(27, 28)), "");
    console.typeKey(KeyCode::Home);
    // Home returns the view to the newest line.
    EXPECT_EQ(trimmed(console.outputRow(27, 28)), "99");
}

}  // namespace
