// The help table against the commands the editor registers and the usage messages they print
// themselves; the help command's output.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_help.h"
#include "app/editor_test_support.h"
#include "support/scratch_directory.h"

namespace {

// Gathers the names in the order the console's command list holds them, for comparison against the
// help table in both directions.
std::vector<std::string> registeredNames(EditorDriver& d) {
    std::vector<std::string> names;
    for (const ConsoleCommand& command : d->console->commands().commands()) names.push_back(command.name);
    return names;
}

TEST(CommandHelp, TableIsSortedAndInStepWithTheRegisteredCommands) {
    const auto table = commandHelp();
    ASSERT_FALSE(table.empty());
    // A strict less-than between neighbours checks the order and also rules out duplicate names.
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].name, table[i].name) << "sorted, unique";
    for (const CommandHelp& entry : table) {
        const std::string_view summary = entry.summary;
        EXPECT_FALSE(summary.empty()) << entry.name;
        EXPECT_EQ(summary.find('\n'), std::string_view::npos) << entry.name;
        // Summaries are stored as one lowercase line with no final period, because the
        // single-command help form adds the period itself (see "clear: empties the console
        // output.").
        EXPECT_NE(summary.back(), '.') << entry.name;
        EXPECT_TRUE(std::none_of(summary.begin(), summary.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            << entry.name;
        // The lookup must return the address of the table's own entry, not an equal copy.
        EXPECT_EQ(findCommandHelp(entry.name), &entry);
    }
    EXPECT_EQ(findCommandHelp("nosuch"), nullptr);

    EditorDriver d;
    d.start();
    const std::vector<std::string> names = registeredNames(d);
    // Every registered command needs an entry, and every entry must name a registered command.
    for (const std::string& name : names) EXPECT_NE(findCommandHelp(name), nullptr) << name << " has no help";
    for (const CommandHelp& entry : table) {
        EXPECT_NE(std::find(names.begin(), names.end(), entry.name), names.end()) << entry.name << " is not a command";
    }
}

// A command run without arguments that answers "use:\n...\n\n" has that text as its usage.
TEST(CommandHelp, UsageIsWhatEachCommandPrintsWhenRunWithoutArguments) {
    // Names are read from a driver in its own block, so it is gone before each command runs in a
    // fresh editor.
    std::vector<std::string> names;
    {
        EditorDriver d;
        d.start();
        names = registeredNames(d);
    }
    int checked = 0;
    for (const std::string& name : names) {
        // A new scratch directory and editor for each command keep files or state left by one
        // command from changing another's output.
        scratch::ScratchDirectory dir;
        EditorDriver d;
        d.start();
        const std::string out = d.run(name);
        const std::string_view use = "use:\n";
        // Commands that do something useful with no arguments print no usage and are skipped.
        if (!out.starts_with(use)) continue;
        // The usage runs from just after "use:\n" to the first blank line; for "use:\nclear.\n\n"
        // the compared text is "clear.".
        const size_t end = out.find("\n\n", use.size());
        ASSERT_NE(end, std::string::npos) << name;
        const CommandHelp* entry = findCommandHelp(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->usage, out.substr(use.size(), end - use.size())) << name;
        ++checked;
    }
    // Fails if every command was skipped, so the loop cannot pass without comparing anything.
    EXPECT_GT(checked, 0);
}

TEST(CommandHelp, HelpListsEveryRegisteredCommandByName) {
    EditorDriver d;
    d.start();
    const std::string out = d.run("help");
    const size_t commands = d->console->commands().commands().size();
    // One heading line, one line per command and the closing blank line give commands + 2
    // newlines.
    EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), '\n')), commands + 2);
    EXPECT_TRUE(out.starts_with("commands (help NAME shows how to use one):\n"
                                "add_fragment: adds a piece after the selected one (edit mode)\n"
                                "aim: shows or hides the aim mark at the origin\n"
                                "bmp_pattern_to_bitmap: writes the tile store as a tile sheet picture (bmp or png)\n"
                                "build_dplc: builds dplc lists that load the tiles each frame uses\n"
                                "clear: empties the console output\n"))
        << out;
    EXPECT_TRUE(out.ends_with("undo: takes back the last change\nversion: prints the program's version\n\n")) << out;
}

TEST(CommandHelp, HelpNameShowsHowToUseIt) {
    struct Case {
        std::string_view line;
        std::string_view expected;
    };
    // "IMPORT_PATTERN" shows the name is found regardless of case, while the reply uses the
    // table's lowercase name.
    const Case cases[] = {
        {"help frame", "frame: selects a frame by its number or label.\nuse:\nframe [number or label].\n\n"},
        {"help IMPORT_PATTERN",
         "import_pattern: loads nemesis, kosinski or raw tiles into the tile store.\nuse:\n"
         "import_pattern [filename.cmp] offset.\n\n"},
        {"help transparent",
         "transparent: names an image colour that imports leave out.\nuse:\n"
         "transparent [red green blue] (0-255) or\ntransparent off.\n\n"},
        {"help clear", "clear: empties the console output.\nuse:\nclear.\n\n"},
    };
    EditorDriver d;
    d.start();
    // Successful help lookups must leave the failure count unchanged; only the unknown name adds
    // one.
    const uint64_t failures = d->console->failureCount();
    for (const Case& c : cases) EXPECT_EQ(d.run(c.line), c.expected) << c.line;
    EXPECT_EQ(d->console->failureCount(), failures);

    EXPECT_EQ(d.run("help nosuch"), "error:\nno command named nosuch.\n\n");
    EXPECT_EQ(d->console->failureCount(), failures + 1);
}

TEST(CommandHelp, ACommandWithoutAnEntryIsListedWithNoDescription) {
    // A bare console with just two commands isolates the listing from the editor's registered set.
    Console console(nullptr, nullptr);
    std::string output;
    console.setOutputListener([&output](std::string_view text) { output.append(text); });
    console.registerCommand("zz_unlisted", [](CommandArgs&, Console&) {});
    console.registerCommand("help", helpCommand);
    console.commands().execute("help");
    EXPECT_EQ(output, "commands (help NAME shows how to use one):\n"
                      "help: lists the commands or shows how to use one\n"
                      "zz_unlisted: no description\n\n");
    output.clear();
    console.commands().execute("help zz_unlisted");
    // With no table entry, the single-command form still adds the period but prints no "use:"
    // section.
    EXPECT_EQ(output, "zz_unlisted: no description.\n\n");
}

}  // namespace
