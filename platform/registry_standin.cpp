/*
 * Answers the three registry calls from maps in memory on systems other than Windows. The global
 * functions at the end forward to one shared RegistryStandin, which starts out with at most one
 * value: the path of a system information program found on PATH. openKey turns a root or an open
 * handle plus a path into a new handle, and queryValue and closeKey look that handle up again. Key
 * paths and value names are folded to lower case both when stored and when looked up, so letter
 * case does not matter.
 */
#include "platform/registry_standin.h"

#ifndef _WIN32

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Desktop programs that show what the system information program of Windows shows, best
// first.
constexpr const char* systemInformationPrograms[] = { "kinfocenter", "hardinfo" };

// The regular file test is needed because a folder may carry the execute permission too.
bool isExecutableFile(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
        && ::access(path.c_str(), X_OK) == 0;
}

// Tries the folders in PATH order and returns the first match as a full path, or empty text when
// there is none or PATH is not set.
std::string findOnPath(std::string_view program)
{
    const char* searchPath = std::getenv("PATH");
    if (!searchPath)
        return {};
    std::string_view rest = searchPath;
    while (!rest.empty()) {
        // With "/usr/bin::bin:/opt" the loop tries /usr/bin and /opt, and passes over the empty
        // entry and the relative "bin".
        const auto colon = rest.find(':');
        const auto folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view {} : rest.substr(colon + 1);
        // Only absolute folders: the registry holds full paths, never ones that depend on
        // the current folder.
        if (folder.empty() || folder.front() != '/')
            continue;
        std::string candidate(folder);
        if (candidate.back() != '/')
            candidate += '/';
        candidate += program;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

} // namespace

RegistryStandin& RegistryStandin::instance()
{
    static RegistryStandin registry;
    return registry;
}

RegistryStandin::RegistryStandin() { restoreDefaults(); }

// Drops all keys and access marks, then adds the default value again. Open handles stay in the
// table; one whose key is gone then gets ERROR_KEY_DELETED.
void RegistryStandin::restoreDefaults()
{
    data.keys.clear();
    // The empty path marks the root itself, so everything below HKEY_LOCAL_MACHINE is read-only
    // unless a nearer mark says otherwise. The other roots have no mark.
    data.allowedRights = { { { HKEY_LOCAL_MACHINE, std::string {} }, KEY_READ } };
    for (const char* program : systemInformationPrograms) {
        const std::string path = findOnPath(program);
        if (path.empty())
            continue;
        // The NUL is added by hand because the reported size is the length of this string, and a
        // REG_SZ value normally counts its terminator.
        makeKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO")[fold("PATH")]
            = Value { REG_SZ, path + '\0' };
        return;
    }
}

LONG RegistryStandin::openKey(
    HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;

    KeyId parent;
    if (!resolve(hKey, parent))
        return ERROR_INVALID_HANDLE;
    // A root needs no entry in data.keys to be a valid parent; any other key must still be there.
    if (!parent.second.empty() && !data.keys.contains(parent))
        return ERROR_KEY_DELETED;
    std::string path;
    if (!normalizePath(lpSubKey ? lpSubKey : "", path))
        return ERROR_FILE_NOT_FOUND;
    // An empty path gives the parent itself, so opening it yields a second, independent handle to
    // the same key.
    const KeyId target = childOf(parent, path);
    if (!target.second.empty() && !data.keys.contains(target))
        return ERROR_FILE_NOT_FOUND;

    // Only access rights count; the view flags choose a registry view and grant nothing.
    const REGSAM rights = samDesired & ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    // Any right beyond the allowed ones refuses the open. Where only KEY_READ (0x20019) is
    // allowed, a request for 0x2003F leaves 0x26 and is denied.
    if ((rights & ~allowedRightsOf(target)) != 0)
        return ERROR_ACCESS_DENIED;

    // The number only moves forward, so a closed handle is not given out again for another key.
    const HKEY handle = reinterpret_cast<HKEY>(nextHandle);
    nextHandle += 4;
    data.handles.emplace(handle, target);
    *phkResult = handle;
    return ERROR_SUCCESS;
}

LONG RegistryStandin::queryValue(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
    LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;

    KeyId id;
    if (!resolve(hKey, id))
        return ERROR_INVALID_HANDLE;
    const auto key = data.keys.find(id);
    if (key == data.keys.end())
        return id.second.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    // A null name and an empty one both mean the key's unnamed value.
    const auto value = key->second.find(fold(lpValueName ? lpValueName : ""));
    if (value == key->second.end())
        return ERROR_FILE_NOT_FOUND;

    const std::string& bytes = value->second.data;
    const auto size = static_cast<DWORD>(bytes.size());
    if (lpType)
        *lpType = value->second.type;
    // Nothing is copied when the buffer is too small, but the type and the needed size are
    // reported: 1500 bytes against a buffer of 1024 sets *lpcbData to 1500. A null lpData skips
    // this and just asks for type and size.
    if (lpData && size > *lpcbData) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData)
        std::memcpy(lpData, bytes.data(), bytes.size());
    if (lpcbData)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

LONG RegistryStandin::closeKey(HKEY hKey)
{
    // Roots are not in the handle table, so closing one does nothing and succeeds. An opened
    // handle can be closed once; a second try gets ERROR_INVALID_HANDLE.
    if (isPredefinedRoot(hKey))
        return ERROR_SUCCESS;
    return data.handles.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

bool RegistryStandin::isPredefinedRoot(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE
        || key == HKEY_USERS;
}

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale.
std::string RegistryStandin::fold(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return folded;
}

// Key paths are compared folded, with the separators of their components made single; a path
// that starts with a separator names no key, as on Windows.
bool RegistryStandin::normalizePath(std::string_view keyName, std::string& path)
{
    path.clear();
    if (!keyName.empty() && keyName.front() == '\\')
        return false;
    for (std::size_t start = 0; start < keyName.size();) {
        auto end = keyName.find('\\', start);
        if (end == std::string_view::npos)
            end = keyName.size();
        // An empty component, from a doubled or trailing separator, is left out:
        // "SOFTWARE\\Microsoft\" becomes "software\microsoft".
        if (end > start) {
            if (!path.empty())
                path += '\\';
            path += fold(keyName.substr(start, end - start));
        }
        start = end + 1;
    }
    return true;
}

RegistryStandin::KeyId RegistryStandin::childOf(const KeyId& parent, const std::string& path)
{
    if (path.empty())
        return parent;
    if (parent.second.empty())
        return { parent.first, path };
    return { parent.first, parent.second + '\\' + path };
}

// Makes the key together with its ancestors, so that each can be opened: "a\b\c" also adds "a" and
// "a\b". try_emplace leaves the values of existing keys as they are. The name must not begin with
// a separator, since the path would stay empty and the root's own values would be returned.
RegistryStandin::Values& RegistryStandin::makeKey(HKEY root, std::string_view keyName)
{
    std::string path;
    normalizePath(keyName, path);
    for (std::size_t separator = path.find('\\'); separator != std::string::npos;
         separator = path.find('\\', separator + 1))
        data.keys.try_emplace({ root, path.substr(0, separator) });
    return data.keys[{ root, path }];
}

bool RegistryStandin::resolve(HKEY handle, KeyId& id) const
{
    if (isPredefinedRoot(handle)) {
        id = { handle, std::string {} };
        return true;
    }
    const auto open = data.handles.find(handle);
    if (open == data.handles.end())
        return false;
    id = open->second;
    return true;
}

// The nearest mark on the key or above it holds; a key without one may be opened with any right.
REGSAM RegistryStandin::allowedRightsOf(const KeyId& id) const
{
    // Walks up one component at a time, from "software\microsoft" to "software" to the empty path
    // of the root, and stops at the first mark. The root is looked up before the search gives up.
    std::string path = id.second;
    while (true) {
        const auto mark = data.allowedRights.find({ id.first, path });
        if (mark != data.allowedRights.end())
            return mark->second;
        if (path.empty())
            return ~REGSAM { 0 };
        const auto separator = path.rfind('\\');
        path.resize(separator == std::string::npos ? 0 : separator);
    }
}

} // namespace platform

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    return platform::RegistryStandin::instance().openKey(
        hKey, lpSubKey, ulOptions, samDesired, phkResult);
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
    LPBYTE lpData, LPDWORD lpcbData)
{
    return platform::RegistryStandin::instance().queryValue(
        hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
}

LONG RegCloseKey(HKEY hKey) { return platform::RegistryStandin::instance().closeKey(hKey); }

#endif
