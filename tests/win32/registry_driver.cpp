// Runs the registry case table against the real Win32 registry (under wine): each row's value is
// written with RegSetValueExA, then read back with GetKeyValue and with the raw calls.

#include "platform/get_key_value.h"
#include "tests/registry_cases.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

using registry_cases::Row;

// Wine runs as administrator, so HKEY_LOCAL_MACHINE is writable here and no row can be refused;
// the read-only row still opens the way GetKeyValue does.
bool seed(const Row& row)
{
    const std::string key = registry_cases::storedKey(row);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    if (!registry_cases::storesValue(row))
        return true;

    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
            &handle, nullptr)
        != ERROR_SUCCESS)
        return false;
    // A string handed over without its NUL gets one added when the byte after it is NUL, so
    // the data is always followed by some other byte.
    const std::string data = row.data + '\x7f';
    const LONG stored = RegSetValueExA(handle, registry_cases::valueName.c_str(), 0, row.type,
        reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(row.data.size()));
    RegCloseKey(handle);
    return stored == ERROR_SUCCESS;
}

std::string shown(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out.size() > 60 ? out.substr(0, 60) + "... (" + std::to_string(text.size()) + " bytes)"
                           : out;
}

std::string checkGetKeyValue(const Row& row)
{
    const auto lookup = registry_cases::lookUp(HKEY_LOCAL_MACHINE, row);
    if (lookup.raised != row.raises)
        return lookup.raised ? "raised a failure" : "raised no failure";
    if (lookup.raised)
        return {};
    if (lookup.result != row.result)
        return "returned " + std::string(lookup.result ? "true" : "false");
    if (lookup.keyVal != row.keyVal)
        return "KeyVal \"" + shown(lookup.keyVal) + "\", expected \"" + shown(row.keyVal) + "\"";
    return {};
}

std::string checkRawAnswer(const Row& row)
{
    const auto answer = registry_cases::rawAnswer(HKEY_LOCAL_MACHINE, row);
    if (answer.result != row.answer || answer.size != row.answerSize)
        return "registry answered " + std::to_string(answer.result) + " with size "
            + std::to_string(answer.size) + ", expected " + std::to_string(row.answer)
            + " with size " + std::to_string(row.answerSize);
    return {};
}

} // namespace

int main()
{
    int passed = 0;
    int failed = 0;
    const auto report = [&](const Row& row, const char* check, const std::string& problem) {
        if (problem.empty()) {
            ++passed;
            return;
        }
        ++failed;
        std::printf("FAIL %s (%s): %s\n", row.name, check, problem.c_str());
    };

    for (const Row& row : registry_cases::rows()) {
        if (!seed(row)) {
            report(row, "seed", "could not store the value");
            continue;
        }
        report(row, "GetKeyValue", checkGetKeyValue(row));
        report(row, "raw answer", checkRawAnswer(row));
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
