#pragma once
// The one way the program reads a file the user names: opened without blocking (a FIFO
// never freezes the editor), checked to be a regular file, read whole up to a stated limit.

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

// Largest file read whole (ROM images are a few MiB; 4 MiB is the largest Genesis cartridge).
inline constexpr uint64_t MAX_READ_FILE_SIZE = uint64_t{256} << 20;

// The whole file, or why not: it cannot be opened, is not a regular file (a folder, FIFO,
// device or socket is refused at once), or is larger than `limit` bytes. Reasons read
// "x.smp: no such file or directory", "pipe: is a fifo, not a file",
// "rom.bin is 300 MiB; files over 256 MiB are not read".
Result<std::vector<uint8_t>> readFile(const std::string& fileName, uint64_t limit = MAX_READ_FILE_SIZE);

// "300 MiB", "12 KiB" or "17 bytes": sizes as messages quote them.
std::string describeSize(uint64_t bytes);
