#include "platform/get_key_value.h"

#include <cstdint>
#include <stdexcept>

namespace {

// Reading is all the lookup does. Asking for write rights as well (0x2003F) gets the open
// refused on HKEY_LOCAL_MACHINE for an ordinary user, and the program would never be found.
constexpr REGSAM readOnlyAccess = KEY_READ;
static_assert(readOnlyAccess == 0x20019);

constexpr DWORD bufferSize = 1024;

class OpenKey {
public:
    OpenKey() = default;
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey()
    {
        if (handle)
            RegCloseKey(handle);
    }
    HKEY handle = nullptr;
};

// The bytes of a number value, least significant first, read back as the number they spell.
// A number value's top zero bytes may be missing, as the trim before takes its last NUL away.
std::string numberText(const std::string& bytes)
{
    std::uint64_t number = 0;
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
        number = number * 256 + static_cast<unsigned char>(*byte);
        if (number > UINT32_MAX)
            throw std::overflow_error("registry number value does not fit in 32 bits");
    }
    return std::to_string(number);
}

} // namespace

bool GetKeyValue(
    HKEY KeyRoot, const std::string& KeyName, const std::string& SubKeyRef, std::string& KeyVal)
{
    OpenKey key;
    if (RegOpenKeyExA(KeyRoot, KeyName.c_str(), 0, readOnlyAccess, &key.handle) != ERROR_SUCCESS) {
        KeyVal.clear();
        return false;
    }

    std::string buffer(bufferSize, '\0');
    DWORD size = bufferSize;
    DWORD type = REG_NONE;
    if (RegQueryValueExA(key.handle, SubKeyRef.c_str(), nullptr, &type,
            reinterpret_cast<LPBYTE>(buffer.data()), &size)
        != ERROR_SUCCESS) {
        KeyVal.clear();
        return false;
    }

    // The size counts the terminating NUL when the value was stored with one.
    if (size == 0)
        throw std::out_of_range("registry value has no data");
    buffer.resize(buffer[size - 1] == '\0' ? size - 1 : size);

    switch (type) {
    case REG_SZ:
        KeyVal = buffer;
        break;
    case REG_DWORD:
        KeyVal = numberText(buffer);
        break;
    default:
        break;
    }
    return true;
}
