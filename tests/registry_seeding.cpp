#include "tests/registry_seeding.h"

#include "platform/registry_standin.h"

#include <string>

namespace registry_seeding {

namespace {

platform::RegistryStandin& registry() { return platform::RegistryStandin::instance(); }

} // namespace

void clear()
{
    registry().contents().keys.clear();
    registry().contents().allowedRights.clear();
}

void restoreDefaults() { registry().restoreDefaults(); }

void setValue(HKEY root, std::string_view keyName, std::string_view valueName, DWORD type,
    std::string_view data)
{
    registry().makeKey(root, keyName)[platform::RegistryStandin::fold(valueName)]
        = { type, std::string(data) };
}

void setString(
    HKEY root, std::string_view keyName, std::string_view valueName, std::string_view text)
{
    std::string data(text);
    data += '\0';
    setValue(root, keyName, valueName, REG_SZ, data);
}

void allowOnly(HKEY root, std::string_view keyName, REGSAM rights)
{
    std::string path;
    // A key name that cannot be normalized leaves no mark and reports nothing.
    if (platform::RegistryStandin::normalizePath(keyName, path))
        registry().contents().allowedRights[{ root, path }] = rights;
}

std::size_t openHandleCount() { return registry().contents().handles.size(); }

} // namespace registry_seeding
