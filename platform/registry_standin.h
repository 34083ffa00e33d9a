#pragma once

// Where there is no Windows registry, RegOpenKeyExA, RegQueryValueExA and RegCloseKey answer
// from this in-process one, exactly as the real functions would: sizes in bytes (with the NUL
// only when it was stored), ERROR_MORE_DATA with the needed size for data over the buffer,
// ERROR_FILE_NOT_FOUND for a missing key or value, names compared without regard to case.
//
// It starts with what the desktop offers (see restoreDefaults); tests fill it through its
// contents.

#ifndef _WIN32

#include "platform/win32_registry.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class RegistryStandin {
public:
    struct Value {
        DWORD type = REG_NONE;
        std::string data;
    };
    // A key is its root and its folded path, components joined by single backslashes.
    using KeyId = std::pair<HKEY, std::string>;
    using Values = std::map<std::string, Value>; // by folded value name

    struct Contents {
        std::map<KeyId, Values> keys;
        // The rights a key and every key below it may be opened with; an open asking for more
        // gets ERROR_ACCESS_DENIED.
        std::map<KeyId, REGSAM> allowedRights;
        std::map<HKEY, KeyId> handles;
    };

    // The registry the three Reg* functions of this process answer from.
    static RegistryStandin& instance();

    // What it holds, for tests to fill with whatever values they need.
    Contents& contents() { return data; }

    // Empties the registry, then fills it as the desktop would: HKEY_LOCAL_MACHINE can only be
    // read, as for an ordinary user, and "SOFTWARE\Microsoft\Shared Tools\MSINFO" holds "PATH",
    // the full path of the desktop's system information program (kinfocenter, else hardinfo,
    // found on PATH) as REG_SZ with its NUL. Without such a program that key is absent. Handles
    // stay open; their keys answer as deleted.
    void restoreDefaults();

    // Creates the key and every key above it, like RegCreateKeyExA, and gives its values.
    Values& makeKey(HKEY root, std::string_view keyName);

    static std::string fold(std::string_view name);
    // False for a path that names no key (one that starts with a separator).
    static bool normalizePath(std::string_view keyName, std::string& path);

    LONG openKey(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
    LONG queryValue(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
        LPBYTE lpData, LPDWORD lpcbData);
    LONG closeKey(HKEY hKey);

private:
    RegistryStandin();

    static bool isPredefinedRoot(HKEY key);
    static KeyId childOf(const KeyId& parent, const std::string& path);

    bool resolve(HKEY handle, KeyId& id) const;
    REGSAM allowedRightsOf(const KeyId& id) const;

    Contents data;
    std::uintptr_t nextHandle = 0x1000;
};

} // namespace platform

#endif
