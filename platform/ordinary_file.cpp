#include "platform/ordinary_file.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <algorithm>
#include <sys/stat.h>
#endif

namespace platform {

std::string ordinaryFileName(const std::string& path)
{
    // No file name holds a NUL; the system would only see the part before it.
    if (path.find('\0') != std::string::npos)
        return {};

#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES
        || (attributes
            & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        return {};
    const auto separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? path : path.substr(separator + 1);
#else
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    const auto separator = native.rfind('/');
    const std::string name = separator == std::string::npos ? native : native.substr(separator + 1);
    // A leading dot is how POSIX hides a file.
    if (name.empty() || name.front() == '.')
        return {};
    struct stat status { };
    if (::stat(native.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return name;
#endif
}

} // namespace platform
