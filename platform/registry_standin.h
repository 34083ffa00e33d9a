#pragma once

// Where there is no Windows registry, RegOpenKeyExA, RegQueryValueExA and RegCloseKey answer
// from this in-process one, exactly as the real functions would: sizes in bytes (with the NUL
// only when it was stored), ERROR_MORE_DATA with the needed size for data over the buffer,
// ERROR_FILE_NOT_FOUND for a missing key or value, names compared without regard to case.
//
// It starts with what the desktop offers (see restoreDefaults); tests empty it and fill it with
// whatever values they need.

#ifndef _WIN32

#include "platform/win32_registry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class RegistryStandin {
public:
    // The registry the three Reg* functions of this process answer from.
    static RegistryStandin& instance();

    // No keys, no values, no access marks. Handles stay open; their keys answer as deleted.
    void clear();

    // Empties the registry, then fills it as the desktop would: HKEY_LOCAL_MACHINE can only be
    // read, as for an ordinary user, and "SOFTWARE\Microsoft\Shared Tools\MSINFO" holds "PATH",
    // the full path of the desktop's system information program (kinfocenter, else hardinfo,
    // found on PATH) as REG_SZ with its NUL. Without such a program that key is absent.
    void restoreDefaults();

    // Creates the key and every key above it, like RegCreateKeyExA.
    void createKey(HKEY root, std::string_view keyName);

    // Stores the bytes exactly as given, creating the key when needed: any type, any bytes, a
    // string with or without its terminating NUL, or no data at all.
    void setValue(HKEY root, std::string_view keyName, std::string_view valueName, DWORD type,
        std::string_view data);
    // A REG_SZ value stored with its terminating NUL, as the system writes strings.
    void setString(
        HKEY root, std::string_view keyName, std::string_view valueName, std::string_view text);
    // A REG_DWORD value, least significant byte first.
    void setDword(HKEY root, std::string_view keyName, std::string_view valueName, DWORD number);

    // The key and every key below it may only be opened for reading (KEY_READ): an open asking
    // for any other right gets ERROR_ACCESS_DENIED, as HKEY_LOCAL_MACHINE does for an ordinary
    // user.
    void setUserReadOnly(HKEY root, std::string_view keyName);

    // Handles opened and not yet closed; lets tests see that every open is matched by a close.
    std::size_t openHandleCount() const;

    LONG openKey(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
    LONG queryValue(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
        LPBYTE lpData, LPDWORD lpcbData);
    LONG closeKey(HKEY hKey);

private:
    RegistryStandin();

    struct Value {
        DWORD type = REG_NONE;
        std::string data;
    };
    struct Key {
        std::map<std::string, Value> values; // by folded value name
        bool userReadOnly = false;
    };
    // A key is its root and its folded path, components joined by single backslashes.
    using KeyId = std::pair<HKEY, std::string>;

    static bool isPredefinedRoot(HKEY key);
    static std::string fold(std::string_view name);
    static bool normalizePath(std::string_view keyName, std::string& path);
    static KeyId childOf(const KeyId& parent, const std::string& path);

    Key& makeKey(HKEY root, std::string_view keyName);
    bool resolve(HKEY handle, KeyId& id) const;
    bool readOnlyForUser(const KeyId& id) const;
    void fillDefaults();

    mutable std::mutex mutex;
    std::map<KeyId, Key> keys;
    std::set<KeyId> readOnlyMarks;
    std::map<HKEY, KeyId> handles;
    std::uintptr_t nextHandle = 0x1000;
};

} // namespace platform

#endif
