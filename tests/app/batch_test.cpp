// Runs the real program in batch mode and checks its output, its files and its exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/headless_platform.h"
#include "app/mapping_editor.h"

namespace fs = std::filesystem;

namespace {

// status stays -1 when popen fails or the shell does not exit normally.
struct RunResult {
    int status = -1;
    std::string out;
};

// Wraps text in single quotes for the shell; each ' becomes '\'' (close, escaped quote, reopen),
// e.g. it's gives 'it'\''s'.
std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class BatchRun : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id and the test name make the folder unique per run and test; removing first
        // clears leftovers from an earlier run with the same id.
        dir = fs::temp_directory_path() / ("spritefold_batch_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program in the test folder with the given arguments (already quoted).
    RunResult run(const std::string& arguments, const std::string& input = "") {
        const fs::path stdinFile = dir / "stdin.txt";
        // Standard input comes from a file so that popen's one pipe can carry standard output.
        std::ofstream(stdinFile, std::ios::binary) << input;
        // arguments is pasted unquoted so callers can pass several options; standard error goes to
        // a file that errors() reads.
        const std::string command = "cd " + quote(dir.string()) + " && " + quote(SPRITEFOLD_BINARY) + " " + arguments +
                                    " < " + quote(stdinFile.string()) + " 2>" + quote((dir / "stderr.txt").string());
        RunResult result;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return result;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        // pclose returns a wait status, decoded with the same macros as waitpid's.
        const int raw = ::pclose(pipe);
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return result;
    }
    std::vector<uint8_t> file(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        // Reads the whole file as raw bytes for exact comparison.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    std::string errors() {
        std::ifstream in(dir / "stderr.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    // Values are cut to their low 8 bits.
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

TEST_F(BatchRun, CreatesEditsSavesAndConvertsMappings) {
    const std::string script =
        "create_mappings_s1\n"
        "edit\n"
        "add_fragment\n"
        "inc_frame\n"
        "save_mappings_s1 one.smp\n"
        "save_mappings_s2 two.smp\n"
        "save_mappings_s3 three.smp\n"
        "edit\n"
        "delete_mappings\n"
        "load_mappings_s2 two.smp\n"
        "save_mappings_s3 converted.smp\n";
    std::ofstream(dir / "script.txt") << script;
    const RunResult result = run("--batch script.txt");
    EXPECT_EQ(result.status, 0) << errors();

    // Frame 0: two default pieces (4 x 4 cells); frame 1: one.
    const auto s1 = bytes({0x00, 0x04, 0x00, 0x0F, 0x02, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00,
                           0x01, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00});
    // Each file starts with two 16-bit offsets, 0x0004 for frame 0 and one for frame 1. In S1, a
    // count byte 2 plus two 5-byte pieces ends at 4 + 1 + 10 = 0x0F; S2's 16-bit count and 8-byte
    // pieces give 4 + 2 + 16 = 0x16; S3's 6-byte pieces give 4 + 2 + 12 = 0x12.
    const auto s2 = bytes({0x00, 0x04, 0x00, 0x16, 0x00, 0x02, 0x00, 0x0F, 0, 0, 0, 0, 0, 0, 0x00, 0x0F, 0, 0, 0, 0, 0,
                           0, 0x00, 0x01, 0x00, 0x0F, 0, 0, 0, 0, 0, 0});
    const auto s3 = bytes({0x00, 0x04, 0x00, 0x12, 0x00, 0x02, 0x00, 0x0F, 0, 0, 0, 0, 0x00, 0x0F, 0, 0, 0, 0, 0x00,
                           0x01, 0x00, 0x0F, 0, 0, 0, 0});
    EXPECT_EQ(file("one.smp"), s1);
    EXPECT_EQ(file("two.smp"), s2);
    EXPECT_EQ(file("three.smp"), s3);
    // Loading the S2 file and saving as S3 must give the same bytes as the direct S3 save, and
    // that converting save prints a warning.
    EXPECT_EQ(file("converted.smp"), s3);
    EXPECT_NE(result.out.find("\n==> save_mappings_s3 converted.smp <==\n\nwarning:\nconverting into sonic 3 mappings"),
              std::string::npos);
}

TEST_F(BatchRun, StandardInputAndCommandLinesRunInOrder) {
    // Lines run in command-line order: -c version, then the piped lines, then the last -c, whose
    // origin report shows the values set from standard input.
    const RunResult result = run("-c version --batch - -c \"origin\"", "origin 5 6\n\r\n// a comment\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "\n==> version <==\n\nthe spritefold.\nversion 3.05.\ncobalt edition.\n\n"
              "\n==> origin 5 6 <==\n\n"
              ">\n"
              "\n==> // a comment <==\n\n"
              "\n==> origin <==\n\norigin x = 5\norigin y = 6\n\n");
}

TEST_F(BatchRun, OutputIsNotWrappedToTheConsoleWidth) {
    const std::string name(60, 'n');
    // A 60-character name makes the success line longer than a console row; it must still come out
    // unbroken.
    const RunResult result = run("-c create_mappings_s3 -c " + quote("save_mappings " + name + ".smp"));
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\nsonic 3 mappings successfully saved into " + name + ".smp.\n\n"), std::string::npos);
    // 10 bytes is the size of the S3 mappings file saved right after create_mappings_s3.
    EXPECT_EQ(file(name + ".smp").size(), 10u);
}

TEST_F(BatchRun, ExitStatuses) {
    RunResult result = run("-c frobnicate -c version");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("unknown command.\n"), std::string::npos);
    EXPECT_NE(result.out.find("cobalt edition."), std::string::npos);  // later lines still run

    // Usage errors exit 2 with a message on standard error and nothing on standard output.
    result = run("--bogus");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(errors().find("unknown option '--bogus'"), std::string::npos);
    EXPECT_EQ(result.out, "");

    result = run("-c version --batch missing.txt");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(errors().find("cannot read batch file 'missing.txt'"), std::string::npos);
    EXPECT_EQ(result.out, "");  // nothing runs when a batch file is missing

    // -c without a line after it is a usage error.
    result = run("-c");
    EXPECT_EQ(result.status, 2);

    result = run("--help");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("usage: spritefold", 0), 0u);

    result = run("--version");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "spritefold 3.05 cobalt edition\n");
}

// The screenshot of a batch run holds the same pixels as the editor composes headless.
TEST_F(BatchRun, ScreenshotMatchesTheHeadlessRender) {
    // One 16-colour tile file: tile t has every pixel (t % 15) + 1.
    std::vector<uint8_t> tiles(32 * 40);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Byte i belongs to tile t = i / 32 and both nibbles hold t % 15 + 1, e.g. tile 16 is all
        // colour 2; 40 tiles fill 1280 bytes.
        const int c = static_cast<int>(i / 32 % 15) + 1;
        tiles[i] = static_cast<uint8_t>(c << 4 | c);
    }
    std::ofstream(dir / "tiles.tlp", std::ios::binary).write(reinterpret_cast<const char*>(tiles.data()), tiles.size());
    std::vector<uint8_t> palette;
    // 64 pairs of bytes, 128 in all, with varied values.
    for (int i = 0; i < 64; ++i) {
        palette.push_back(static_cast<uint8_t>(i & 0x0E));
        palette.push_back(static_cast<uint8_t>((i * 0x23) & 0xEE));
    }
    std::ofstream(dir / "pal.bin", std::ios::binary).write(reinterpret_cast<const char*>(palette.data()), palette.size());
    const std::vector<std::string> lines = {"palette_im pal.bin 0", "import_pattern tiles.tlp", "create_mappings_s2",
                                            "origin 100 90", "set_background 10 20 30"};
    std::string arguments;
    for (const auto& line : lines) arguments += " -c " + quote(line);
    const RunResult result = run(arguments + " -c " + quote("screenshot shot.bmp"));
    ASSERT_EQ(result.status, 0) << errors();
    const std::vector<uint8_t> shot = file("shot.bmp");
    ASSERT_EQ(shot.size(), 1078u + 320u * 240u);

    HeadlessPlatform platform;
    auto editor = std::make_unique<MappingEditor>(platform);
    ASSERT_EQ(editor->init(), 0);
    editor->loadResources();
    editor->enterEditor(false);
    const fs::path before = fs::current_path();
    // The editor runs in the test folder so relative names in the lines resolve as in the batch
    // run; the old folder is restored before composing.
    fs::current_path(dir);
    for (const auto& line : lines) editor->console->enterLine(line);
    fs::current_path(before);
    editor->composeEditingFrame(false);

    const IndexedImage& canvas = editor->res.canvas;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // BMP rows are stored bottom-up after the 1078-byte header, so canvas row y is file
            // row 239 - y.
            const uint8_t stored = shot[1078 + static_cast<size_t>(239 - y) * 320 + static_cast<size_t>(x)];
            ASSERT_EQ(stored, canvas.pixel(x, y)) << "first difference at " << x << "," << y;
        }
    }
    for (int i = 0; i < 256; ++i) {
        const Rgb colour = editor->displayFrame()->getColor(i);
        // Palette entries start at byte 54, four bytes each, in blue, green, red order.
        ASSERT_EQ(shot[54 + 4 * i], colour.blue) << i;
        ASSERT_EQ(shot[54 + 4 * i + 1], colour.green) << i;
        ASSERT_EQ(shot[54 + 4 * i + 2], colour.red) << i;
    }
    // The sprite really is on the picture: the 4 x 4 piece at the origin shows its tiles
    // column by column (tile t is colour t % 15 + 1).
    EXPECT_EQ(canvas.pixel(100, 90), 1);
    // Colour 2 below and colour 5 to the right mean tiles 1 and 4: the 4 x 4 piece fills a column
    // of 4 tiles before moving right.
    EXPECT_EQ(canvas.pixel(100, 90 + 8), 2);
    EXPECT_EQ(canvas.pixel(100 + 8, 90), 5);
    // The bottom-right pixel is tile 15, and 15 % 15 + 1 = 1.
    EXPECT_EQ(canvas.pixel(100 + 31, 90 + 31), 1);
}

}  // namespace
