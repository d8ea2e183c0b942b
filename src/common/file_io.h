#pragma once
// Whole-file reading and all-or-nothing file writing shared by every reader and writer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Largest file we read whole (ROM images are a few MiB).
inline constexpr uint64_t MAX_READ_FILE_SIZE = uint64_t{256} << 20;

// The whole file, or nothing when it cannot be opened, is not a regular file or is too large.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& fileName);

// Writes the bytes to a temporary file beside fileName and renames it over fileName once
// every byte is on disk, so a failure never leaves a half-written file where a good one
// stood. Returns false (and removes the temporary file) on any failure.
bool writeFileAtomically(const std::string& fileName, std::span<const uint8_t> bytes);
