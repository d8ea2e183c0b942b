// Printing, scrolling and line editing must not allocate once the console exists. This test
// program counts operator new calls while `counting` is set.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "console/console.h"
#include "console_test_support.h"

namespace {
// Only allocations made while this flag is set are counted, so everything the test does before it
// switches counting on is free to allocate.
bool counting = false;
long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    // A zero-byte request is passed to malloc as one byte so that a null return can only mean
    // failure, which is reported as std::bad_alloc.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so the sized and unsized deletes both
// hand it back to free.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(ConsoleAllocation, PrintScrollAndEditAllocateNothing) {
    // Building the console, registering the commands, showing it and storing two history lines all
    // happen before counting starts; only the calls in the counted block are measured.
    Console console(nullptr, nullptr);
    console_test::registerDummyCommands(console);
    console.typeKey(KeyCode::Toggle);
    console_test::typeLine(console, "grid");
    console_test::typeLine(console, "aim");

    counting = true;
    allocations = 0;
    for (int i = 0; i < 1000; ++i) {
        console.print("a line that is long enough to wrap past the thirty-eighth column\n");
        // The format uses %d, %%, a carriage return, %s and a zero-padded hex field, so several
        // conversions and the line rewrite are exercised on each pass.
        console.printf("%d%%\r%s %05X\n", i, "done", i * 77);
    }
    for (int key : {KeyCode::PageUp, KeyCode::PageDown, KeyCode::End, KeyCode::Home, KeyCode::Up, KeyCode::Up,
                    KeyCode::Down, KeyCode::Backspace, KeyCode::Left, int{'x'}, KeyCode::Tab, KeyCode::Toggle,
                    KeyCode::Toggle}) {
        console.typeKey(key);
    }
    for (int32_t r = 0; r < 28; ++r) (void)console.outputRow(r, 28);
    (void)console.commandLineRow(true);
    counting = false;
    EXPECT_EQ(allocations, 0);
}

}  // namespace
