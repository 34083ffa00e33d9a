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

bool isExecutableFile(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
        && ::access(path.c_str(), X_OK) == 0;
}

std::string findOnPath(std::string_view program)
{
    const char* searchPath = std::getenv("PATH");
    if (!searchPath)
        return {};
    std::string_view rest = searchPath;
    while (!rest.empty()) {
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

RegistryStandin::RegistryStandin()
{
    fillDefaults();
}

void RegistryStandin::clear()
{
    const std::lock_guard lock(mutex);
    keys.clear();
    readOnlyMarks.clear();
}

void RegistryStandin::restoreDefaults()
{
    const std::lock_guard lock(mutex);
    keys.clear();
    readOnlyMarks.clear();
    fillDefaults();
}

void RegistryStandin::fillDefaults()
{
    readOnlyMarks.insert({ HKEY_LOCAL_MACHINE, std::string {} });
    for (const char* program : systemInformationPrograms) {
        const std::string path = findOnPath(program);
        if (path.empty())
            continue;
        makeKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO")
            .values[fold("PATH")]
            = Value { REG_SZ, path + '\0' };
        return;
    }
}

void RegistryStandin::createKey(HKEY root, std::string_view keyName)
{
    const std::lock_guard lock(mutex);
    makeKey(root, keyName);
}

void RegistryStandin::setValue(HKEY root, std::string_view keyName, std::string_view valueName,
    DWORD type, std::string_view data)
{
    const std::lock_guard lock(mutex);
    makeKey(root, keyName).values[fold(valueName)] = Value { type, std::string(data) };
}

void RegistryStandin::setString(
    HKEY root, std::string_view keyName, std::string_view valueName, std::string_view text)
{
    std::string data(text);
    data += '\0';
    setValue(root, keyName, valueName, REG_SZ, data);
}

void RegistryStandin::setDword(
    HKEY root, std::string_view keyName, std::string_view valueName, DWORD number)
{
    std::string data;
    for (int byte = 0; byte < 4; ++byte)
        data += static_cast<char>((number >> (8 * byte)) & 0xFF);
    setValue(root, keyName, valueName, REG_DWORD, data);
}

void RegistryStandin::setUserReadOnly(HKEY root, std::string_view keyName)
{
    const std::lock_guard lock(mutex);
    std::string path;
    if (!normalizePath(keyName, path))
        return;
    readOnlyMarks.insert({ root, path });
}

std::size_t RegistryStandin::openHandleCount() const
{
    const std::lock_guard lock(mutex);
    return handles.size();
}

LONG RegistryStandin::openKey(
    HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;

    const std::lock_guard lock(mutex);
    KeyId parent;
    if (!resolve(hKey, parent))
        return ERROR_INVALID_HANDLE;
    if (!parent.second.empty() && !keys.contains(parent))
        return ERROR_KEY_DELETED;
    std::string path;
    if (!normalizePath(lpSubKey ? lpSubKey : "", path))
        return ERROR_FILE_NOT_FOUND;
    const KeyId target = childOf(parent, path);
    if (!target.second.empty() && !keys.contains(target))
        return ERROR_FILE_NOT_FOUND;

    // Only access rights count; the view flags choose a registry view and grant nothing.
    const REGSAM rights = samDesired & ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    if (readOnlyForUser(target) && (rights & ~KEY_READ) != 0)
        return ERROR_ACCESS_DENIED;

    const HKEY handle = reinterpret_cast<HKEY>(nextHandle);
    nextHandle += 4;
    handles.emplace(handle, target);
    *phkResult = handle;
    return ERROR_SUCCESS;
}

LONG RegistryStandin::queryValue(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
    LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;

    const std::lock_guard lock(mutex);
    KeyId id;
    if (!resolve(hKey, id))
        return ERROR_INVALID_HANDLE;
    const auto key = keys.find(id);
    if (key == keys.end())
        return id.second.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    const auto value = key->second.values.find(fold(lpValueName ? lpValueName : ""));
    if (value == key->second.values.end())
        return ERROR_FILE_NOT_FOUND;

    const std::string& data = value->second.data;
    const auto size = static_cast<DWORD>(data.size());
    if (lpType)
        *lpType = value->second.type;
    if (lpData && size > *lpcbData) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData)
        std::memcpy(lpData, data.data(), data.size());
    if (lpcbData)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

LONG RegistryStandin::closeKey(HKEY hKey)
{
    if (isPredefinedRoot(hKey))
        return ERROR_SUCCESS;
    const std::lock_guard lock(mutex);
    return handles.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

bool RegistryStandin::isPredefinedRoot(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE
        || key == HKEY_USERS;
}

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

RegistryStandin::Key& RegistryStandin::makeKey(HKEY root, std::string_view keyName)
{
    std::string path;
    normalizePath(keyName, path);
    for (std::size_t separator = path.find('\\'); separator != std::string::npos;
         separator = path.find('\\', separator + 1))
        keys.try_emplace({ root, path.substr(0, separator) });
    return keys[{ root, path }];
}

bool RegistryStandin::resolve(HKEY handle, KeyId& id) const
{
    if (isPredefinedRoot(handle)) {
        id = { handle, std::string {} };
        return true;
    }
    const auto open = handles.find(handle);
    if (open == handles.end())
        return false;
    id = open->second;
    return true;
}

bool RegistryStandin::readOnlyForUser(const KeyId& id) const
{
    const std::string& path = id.second;
    if (readOnlyMarks.contains({ id.first, std::string {} }) || readOnlyMarks.contains(id))
        return true;
    for (std::size_t separator = path.find('\\'); separator != std::string::npos;
         separator = path.find('\\', separator + 1)) {
        if (readOnlyMarks.contains({ id.first, path.substr(0, separator) }))
            return true;
    }
    return false;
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

LONG RegCloseKey(HKEY hKey)
{
    return platform::RegistryStandin::instance().closeKey(hKey);
}

#endif
