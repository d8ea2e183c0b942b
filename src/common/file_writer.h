#pragma once
// The one way the program writes a file the user names. A regular file is replaced all at
// once: the bytes go to an exclusively created temporary file in the target's folder, which
// is flushed to disk and renamed over the target, so a failure or a kill never leaves a
// half-written file where a good one stood. What already stands at the name is respected:
//   - a symlink is followed, so the link stays and its target is updated;
//   - the target's permission bits (and owner, where allowed) are kept;
//   - a target that is read-only for the user is refused;
//   - a file with other hard links, or in a folder we cannot write, is written in place;
//   - a FIFO, character device or /dev/stdout-like name is written directly (no rename);
//   - folders and block devices are refused.
// Temporary files are named ".sftmp-XXXXXXXX" and locked while in use; one left behind by a
// killed run is removed by the next save into that folder.

#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"

inline constexpr const char* TEMPORARY_FILE_PREFIX = ".sftmp-";

struct WriteOutcome {
    // Empty, or a line telling how the file was written when that is unusual:
    // "the folder is read-only; x.smp was written in place."
    std::string note;
};

Result<WriteOutcome> writeFile(const std::string& fileName, std::span<const uint8_t> bytes);
