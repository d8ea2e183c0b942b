#pragma once
// Small text helpers every layer may use.

#include <string>
#include <string_view>

// ASCII letters lowered, everything else as it is (command names, format words, labels).
inline std::string lowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}
