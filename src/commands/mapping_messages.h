#pragma once
// Console messages that several mappings commands share.

inline constexpr const char* MAPPINGS_ALREADY_LOADED =
    "mappings already loaded!\nuse \"delete_mappings\" to close the loaded mappings before you can load another one.\n\n";
inline constexpr const char* NO_MAPPINGS_LOADED = "no mappings loaded!\n\n";
