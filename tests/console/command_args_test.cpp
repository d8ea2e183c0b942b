/*
 * Checks how console lines are split into tokens, dispatched through the command registry and
 * completed, and also covers the two number readers and bounded console printing. The fixture
 * registers one recording handler under every name in kEditorCommands. Each call of that handler
 * replaces the recorded tokens and argument text, so each case resets the recorder and reads back
 * the last call. Registration order matters because completion picks among names by the order they
 * were added.
 */
#include "console/command_args.h"
#include "console/command_registry.h"
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Completion returns the most recently registered name that starts with the typed text. For
// example, "s" matches screenshot, the save and load names, status and set_background, and gives
// set_background because it comes last.
const char* const kEditorCommands[] = {
    "clear_palette", "clear", "screenshot", "pattern", "export_pattern", "save_mappings", "save_mappings_s3",
    "load_mappings_s3", "save_mappings_s2", "load_mappings_s2", "save_mappings_s1", "load_mappings_s1",
    "create_mappings_s3", "create_mappings_s2", "create_mappings_s1", "delete_mappings", "display_status", "status",
    "origin", "edit", "aim", "grid", "show_palette_map", "add_fragment", "del_fragment", "inc_frame", "dec_frame",
    "import_pattern", "rom_palette", "ram_palette", "palette_im", "palette_ex", "bmp_pattern_to_bitmap", "version",
    "set_background",
};

// calls counts every dispatch; tokens and argumentText hold only what the latest call saw, and
// argumentText is empty when that call had none.
struct Recorder {
    int calls = 0;
    std::vector<std::string> tokens;
    std::optional<std::string> argumentText;
};

class CommandArgsTest : public ::testing::Test {
protected:
    // args is initialised from console, so console must be declared first for the reference to
    // bind to a constructed object.
    Console console{nullptr, nullptr};
    CommandRegistry& args = console.commands();
    Recorder seen;

    void SetUp() override {
        for (const char* name : kEditorCommands) {
            // Every name must register with COMMAND_DONE; a duplicate, even one differing only in
            // case, would fail this assertion.
            ASSERT_EQ(args.registerCommand(name, [this](CommandArgs& a, Console&) {
                ++seen.calls;
                seen.tokens.clear();
                for (int i = 0; i < a.count(); ++i) seen.tokens.emplace_back(*a.arg(i));
                if (auto text = a.argumentText()) seen.argumentText = std::string(*text); else seen.argumentText.reset();
            }), COMMAND_DONE);
        }
    }
};

// Quotes group text and are dropped, and an unclosed quote runs to the end of the line. Brackets,
// braces, ':' and ''' become tokens of their own. "//" starts a comment only at the start of a
// word. A newline ends the tokens, while argumentText keeps the raw rest of the line after the
// command word. argumentText is absent when only the command word is left.
TEST_F(CommandArgsTest, TokenizerExamples) {
    struct Case {
        std::string line;
        std::vector<std::string> tokens;
        std::optional<std::string> argumentText;
    } cases[] = {
        {"origin 10 20", {"origin", "10", "20"}, "10 20"},
        {"origin(10,20)", {"origin", "(", "10,20", ")"}, "(10,20)"},
        {"load_mappings_s1 c:\\a.smp 16", {"load_mappings_s1", "c", ":", "\\a.smp", "16"}, "c:\\a.smp 16"},
        {"load_mappings_s1    my.smp 16", {"load_mappings_s1", "my.smp", "16"}, "my.smp 16"},
        {"clear", {"clear"}, std::nullopt},
        {"palette_im \"a b.dat\" 3", {"palette_im", "a b.dat", "3"}, "\"a b.dat\" 3"},
        {"grid {x}'y'", {"grid", "{", "x", "}", "'", "y", "'"}, "{x}'y'"},
        {"aim a/b //comment", {"aim", "a/b"}, "a/b //comment"},
        {"aim a//b", {"aim", "a//b"}, "a//b"},
        {"aim /x", {"aim", "/x"}, "/x"},
        {"aim \"\" x\"y", {"aim", "", "x\"y"}, "\"\" x\"y"},
        {"aim \"open quote rest", {"aim", "open quote rest"}, "\"open quote rest"},
        {"aim one\ntwo", {"aim", "one"}, "one\ntwo"},
        {"\t origin\x01" "5", {"origin", "5"}, "5"},
        {"clear // nothing", {"clear"}, std::nullopt},
    };
    for (const auto& c : cases) {
        seen = {};
        EXPECT_EQ(args.execute(c.line), COMMAND_DONE) << c.line;
        EXPECT_EQ(seen.calls, 1) << c.line;
        EXPECT_EQ(seen.tokens, c.tokens) << c.line;
        EXPECT_EQ(seen.argumentText, c.argumentText) << c.line;
        // Building CommandArgs directly gives the same token count as dispatch, so the registry
        // does not change the split.
        EXPECT_EQ(CommandArgs(c.line).count(), static_cast<int>(c.tokens.size()));
    }
}

TEST_F(CommandArgsTest, BlankLinesAndCommentsRunNothing) {
    // A leading newline ends the line before "origin", so nothing runs.
    for (const char* line : {"", "   ", "// only a comment", "\n origin"}) {
        EXPECT_EQ(args.execute(line), COMMAND_DONE) << line;
        EXPECT_EQ(CommandArgs(line).count(), 0);
    }
    EXPECT_EQ(seen.calls, 0);
}

TEST_F(CommandArgsTest, CommandWordsIgnoreCase) {
    // Matching ignores case and quotes around the word but needs the whole name; a prefix or a
    // longer word gives COMMAND_FAILED.
    for (const char* line : {"Version", "VERSION", "\"version\""}) EXPECT_EQ(args.execute(line), COMMAND_DONE);
    EXPECT_EQ(seen.calls, 3);
    EXPECT_EQ(args.execute("versions"), COMMAND_FAILED);
    EXPECT_EQ(args.execute("ver"), COMMAND_FAILED);
}

TEST_F(CommandArgsTest, ArgumentsPastTheCountAreAbsent) {
    const CommandArgs line("origin 5");
    EXPECT_EQ(line.count(), 2);
    EXPECT_EQ(line.arg(1), "5");
    // Indexes past the last token and negative indexes both give an empty optional rather than
    // failing.
    EXPECT_FALSE(line.arg(2).has_value());
    EXPECT_FALSE(line.arg(-1).has_value());
}

// The line holds 85 words counting "grid", but only the first 80 are kept, so the last token is
// w79.
TEST_F(CommandArgsTest, EightyFiveWordsKeepEighty) {
    std::string line = "grid";
    for (int i = 1; i < 85; ++i) line += " w" + std::to_string(i);
    args.execute(line);
    EXPECT_EQ(seen.tokens.size(), 80u);
    EXPECT_EQ(seen.tokens.back(), "w79");
}

TEST_F(CommandArgsTest, CompletionFollowsRegistrationOrder) {
    struct Case { const char* typed; const char* expected; } cases[] = {
        {"s", "set_background"}, {"save", "save_mappings_s1"}, {"save_mappings", "save_mappings_s1"},
        {"load", "load_mappings_s1"}, {"create", "create_mappings_s1"}, {"cl", "clear"}, {"d", "dec_frame"},
        {"de", "dec_frame"}, {"del", "del_fragment"}, {"dele", "delete_mappings"}, {"p", "palette_ex"},
        {"e", "edit"}, {"i", "import_pattern"}, {"sav", "save_mappings_s1"}, {"x", nullptr}, {"!c", nullptr},
        {"", nullptr}, {"Clear", nullptr}, {"clear ", nullptr}, {"version", "version"},
    };
    for (const auto& c : cases) {
        const auto result = args.complete(c.typed);
        if (c.expected == nullptr) {
            EXPECT_FALSE(result.has_value()) << c.typed;
        } else {
            EXPECT_EQ(result, c.expected) << c.typed;
        }
    }
}

// A handler that runs another line keeps its own arguments: each call owns its tokens.
TEST(CommandRegistry, AHandlerMayRunAnotherLine) {
    Console console(nullptr, nullptr);
    std::vector<std::string> inner;
    std::vector<std::string> outerAfter;
    // inner records its argument at index 1, so running "inner x y z" from inside outer must
    // record only "x".
    console.registerCommand("inner", [&](CommandArgs& a, Console&) { inner.emplace_back(*a.arg(1)); });
    console.registerCommand("outer", [&](CommandArgs& a, Console& c) {
        c.commands().execute("inner x y z");
        for (int i = 0; i < a.count(); ++i) outerAfter.emplace_back(*a.arg(i));
        outerAfter.emplace_back(*a.argumentText());
    });
    EXPECT_EQ(console.commands().execute("outer one two"), COMMAND_DONE);
    EXPECT_EQ(inner, std::vector<std::string>{"x"});
    EXPECT_EQ(outerAfter, (std::vector<std::string>{"outer", "one", "two", "one two"}));
}

// Names are lower-cased when stored, so "clear" collides with "Clear" and is refused; the first
// handler stays the one that runs.
TEST(CommandRegistry, NamesAreStoredLowerCaseOnce) {
    Console console(nullptr, nullptr);
    int first = 0, second = 0;
    EXPECT_EQ(console.registerCommand("Clear", [&](CommandArgs&, Console&) { ++first; }), COMMAND_DONE);
    EXPECT_EQ(console.registerCommand("clear", [&](CommandArgs&, Console&) { ++second; }), COMMAND_FAILED);
    EXPECT_EQ(console.commands().commands()[0].name, "clear");
    console.commands().execute("CLEAR");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(NumberReading, Decimal) {
    // readDecimal skips leading whitespace, takes an optional sign and stops at the first
    // non-digit, with no base prefixes. Overflow wraps modulo 2^32: 2147483648 gives INT32_MIN and
    // 4294967297 gives 1.
    struct Case { const char* text; int32_t value; } cases[] = {
        {"42", 42}, {"  -17x", -17}, {"+8", 8}, {"\t\n\v\f\r 3", 3}, {"abc", 0}, {"", 0}, {"-", 0},
        {"0x10", 0}, {"010", 10}, {"2147483648", INT32_MIN}, {"4294967297", 1}, {"300", 300},
    };
    for (const auto& c : cases) EXPECT_EQ(readDecimal(std::string_view(c.text)), c.value) << c.text;
    EXPECT_EQ(readDecimal(std::optional<std::string_view>{}), 0);
}

TEST(NumberReading, Integer) {
    // readInteger takes its base from the prefix: 0x for hex, a leading 0 for octal, so "08" stops
    // at 8 and gives 0. Out-of-range values clamp to INT32_MAX or INT32_MIN instead of wrapping.
    struct Case { const char* text; int32_t value; } cases[] = {
        {"16", 16}, {"0x1E4A0", 0x1E4A0}, {"0X1f", 31}, {"010", 8}, {"08", 0}, {"0", 0}, {"-0x10", -16},
        {"  +077", 63}, {"0x", 0}, {"0xg", 0}, {"12ab", 12}, {"", 0}, {"zz", 0},
        {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN}, {"0xFFFFFFFFFF", INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(readInteger(std::string_view(c.text)), c.value) << c.text;
}

TEST(ConsolePrint, PrintfIsBoundedAndListenerSeesRawText) {
    Console console(nullptr, nullptr);
    std::string seen;
    console.setOutputListener([&](std::string_view text) { seen += text; });
    const std::string longName(5000, 'n');
    console.printf("loaded %s.\n", longName.c_str());
    // The 5000-character name is cut so that the formatted text reaches the listener as 4095
    // characters, dropping the end of the name and the ".\n".
    EXPECT_EQ(seen.size(), 4095u);
    EXPECT_EQ(seen.substr(0, 9), "loaded nn");
    seen.clear();
    console.enterLine("");
    console.enterLine("nothing here");
    // The listener sees, unchanged, the echo of each entered line and the "unknown command." reply
    // for a word nobody registered.
    EXPECT_EQ(seen, ">\n\n==> nothing here <==\n\nunknown command.\n");
}

}  // namespace
