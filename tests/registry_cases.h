#pragma once

// One table of registry values and what GetKeyValue makes of them, run by tst_registry against
// the stand-in and by tests/win32 under wine against the real registry functions. Each row also
// records the raw answer of the registry calls, so the stand-in is held to what Windows does.

#include "platform/get_key_value.h"
#include "platform/win32_registry.h"

#include <cctype>
#include <exception>
#include <string>
#include <vector>

namespace registry_cases {

using namespace std::string_literals;

enum class Lookup {
    Stored, // the key and value the row stored
    OtherCase, // the same names in other letter case
    MissingKey, // nothing was stored
    MissingValue, // the key was stored, the value looked up has another name
};

// What KeyVal holds before each call, to see whether GetKeyValue replaced, kept or emptied it.
inline const std::string previousText = "previous text";

inline const std::string valueName = "Value";

struct Row {
    const char* name;
    DWORD type = REG_SZ;
    std::string data {}; // the bytes stored, exactly
    Lookup lookup = Lookup::Stored;
    bool userReadOnly = false; // only the stand-in can refuse: wine runs as administrator

    bool raises = false;
    bool result = true;
    std::string keyVal {};

    // RegOpenKeyExA's result when it fails, else RegQueryValueExA's with a 1024-byte buffer,
    // and the size it reports.
    LONG answer = ERROR_SUCCESS;
    DWORD answerSize = 0;
};

inline const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        { .name = "string with its NUL",
            .data = "C:\\Program Files\\msinfo32.exe\0"s,
            .keyVal = "C:\\Program Files\\msinfo32.exe",
            .answerSize = 30 },
        { .name = "string without NUL", .data = "abc", .keyVal = "abc", .answerSize = 3 },
        { .name = "string that is only a NUL", .data = "\0"s, .keyVal = "", .answerSize = 1 },
        { .name = "NUL inside a string",
            .data = "ab\0cd\0"s,
            .keyVal = "ab\0cd"s,
            .answerSize = 6 },
        { .name = "1024 bytes with NUL",
            .data = std::string(1023, 'x') + '\0',
            .keyVal = std::string(1023, 'x'),
            .answerSize = 1024 },
        { .name = "1024 bytes without NUL",
            .data = std::string(1024, 'y'),
            .keyVal = std::string(1024, 'y'),
            .answerSize = 1024 },
        { .name = "1025 bytes",
            .data = std::string(1024, 'z') + '\0',
            .result = false,
            .answer = ERROR_MORE_DATA,
            .answerSize = 1025 },
        { .name = "empty string", .data = "", .raises = true, .answerSize = 0 },
        { .name = "empty binary", .type = REG_BINARY, .data = "", .raises = true, .answerSize = 0 },
        { .name = "number",
            .type = REG_DWORD,
            .data = "\x78\x56\x34\x12",
            .keyVal = "305419896",
            .answerSize = 4 },
        { .name = "number with top bit set",
            .type = REG_DWORD,
            .data = "\xFE\xFF\xFF\xFF",
            .keyVal = "4294967294",
            .answerSize = 4 },
        { .name = "number whose last byte is 0",
            .type = REG_DWORD,
            .data = "\x56\x34\x12\x00"s,
            .keyVal = "1193046",
            .answerSize = 4 },
        { .name = "number with inner zero bytes",
            .type = REG_DWORD,
            .data = "\x01\x00\x00\x80"s,
            .keyVal = "2147483649",
            .answerSize = 4 },
        { .name = "number 1",
            .type = REG_DWORD,
            .data = "\x01\x00\x00\x00"s,
            .keyVal = "1",
            .answerSize = 4 },
        { .name = "number 0",
            .type = REG_DWORD,
            .data = "\x00\x00\x00\x00"s,
            .keyVal = "0",
            .answerSize = 4 },
        { .name = "number over 32 bits",
            .type = REG_DWORD,
            .data = "\x01\x02\x03\x04\x05"s,
            .raises = true,
            .answerSize = 5 },
        { .name = "binary value",
            .type = REG_BINARY,
            .data = "\x01\x02\x03",
            .keyVal = previousText,
            .answerSize = 3 },
        { .name = "expandable string",
            .type = REG_EXPAND_SZ,
            .data = "%SystemRoot%\\system32\0"s,
            .keyVal = previousText,
            .answerSize = 22 },
        { .name = "names in other case",
            .data = "found\0"s,
            .lookup = Lookup::OtherCase,
            .keyVal = "found",
            .answerSize = 6 },
        { .name = "missing key",
            .lookup = Lookup::MissingKey,
            .result = false,
            .answer = ERROR_FILE_NOT_FOUND },
        { .name = "missing value",
            .data = "elsewhere\0"s,
            .lookup = Lookup::MissingValue,
            .result = false,
            .answer = ERROR_FILE_NOT_FOUND },
        { .name = "key readable only for the user",
            .data = "readable\0"s,
            .userReadOnly = true,
            .keyVal = "readable",
            .answerSize = 9 },
    };
    return table;
}

// Every row has a key of its own, so rows never see each other's values.
inline std::string storedKey(const Row& row)
{
    return "SOFTWARE\\Tavrel\\Registry Cases\\"s + row.name;
}

inline std::string otherCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::isupper(static_cast<unsigned char>(c))
                ? std::tolower(static_cast<unsigned char>(c))
                : std::toupper(static_cast<unsigned char>(c)));
    return text;
}

inline std::string lookupKey(const Row& row)
{
    return row.lookup == Lookup::OtherCase ? otherCase(storedKey(row)) : storedKey(row);
}

inline std::string lookupValue(const Row& row)
{
    switch (row.lookup) {
    case Lookup::OtherCase:
        return otherCase(valueName);
    case Lookup::MissingValue:
        return "Other " + valueName;
    default:
        return valueName;
    }
}

inline bool storesValue(const Row& row) { return row.lookup != Lookup::MissingKey; }

// What the registry calls answer for a row's lookup, the way GetKeyValue makes them.
struct Answer {
    LONG result;
    DWORD size;
};

inline Answer rawAnswer(HKEY root, const Row& row)
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(root, lookupKey(row).c_str(), 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS)
        return { opened, 0 };
    std::string buffer(1024, '\0');
    DWORD size = 1024;
    DWORD type = REG_NONE;
    const LONG queried = RegQueryValueExA(key, lookupValue(row).c_str(), nullptr, &type,
        reinterpret_cast<LPBYTE>(buffer.data()), &size);
    RegCloseKey(key);
    return { queried, queried == ERROR_SUCCESS || queried == ERROR_MORE_DATA ? size : 0 };
}

// What GetKeyValue makes of a row's lookup, starting from KeyVal holding previousText.
struct Outcome {
    bool raised = false;
    bool result = false;
    std::string keyVal = previousText;
};

inline Outcome lookUp(HKEY root, const Row& row)
{
    Outcome lookup;
    try {
        lookup.result = GetKeyValue(root, lookupKey(row), lookupValue(row), lookup.keyVal);
    } catch (const std::exception&) {
        lookup.raised = true;
    }
    return lookup;
}

} // namespace registry_cases
