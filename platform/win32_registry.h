#pragma once

// The three Win32 registry calls the About window reads through, with their own names and
// signatures. On Windows they are the system's; elsewhere the same declarations are answered by
// the in-process registry of platform/registry_standin.h, so the caller is written only once.

#ifdef _WIN32

#include "platform/windows_api.h"

#else

#include <cstdint>

using BYTE = unsigned char;
using LONG = std::int32_t; // 32 bits on Windows, also on 64-bit systems
using DWORD = std::uint32_t;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using ACCESS_MASK = DWORD;
using REGSAM = ACCESS_MASK;
using LPCSTR = const char*;

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;

namespace platform {
// The predefined roots are handles with the top bit set, sign-extended on 64-bit systems.
inline HKEY predefinedRootKey(std::uint32_t value)
{
    return reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
}
} // namespace platform
inline const HKEY HKEY_CLASSES_ROOT = platform::predefinedRootKey(0x80000000);
inline const HKEY HKEY_CURRENT_USER = platform::predefinedRootKey(0x80000001);
inline const HKEY HKEY_LOCAL_MACHINE = platform::predefinedRootKey(0x80000002);
inline const HKEY HKEY_USERS = platform::predefinedRootKey(0x80000003);

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_READ
    = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
inline constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
    LPBYTE lpData, LPDWORD lpcbData);
LONG RegCloseKey(HKEY hKey);

#endif
