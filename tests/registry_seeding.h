#pragma once

// Fills the registry stand-in for a test: any value of any type, and keys an ordinary user may
// only open with some rights. Test-only, so none of it ships in the game.

#include "platform/win32_registry.h"

#include <cstddef>
#include <string_view>

namespace registry_seeding {

// No keys, no values, no access marks. Handles stay open; their keys answer as deleted.
void clear();
// Back to what the desktop offers, as the game starts with.
void restoreDefaults();

// Stores the bytes exactly as given, creating the key when needed: any type, any bytes, a
// string with or without its terminating NUL, or no data at all.
void setValue(HKEY root, std::string_view keyName, std::string_view valueName, DWORD type,
    std::string_view data);
// A REG_SZ value stored with its terminating NUL, as the system writes strings.
void setString(
    HKEY root, std::string_view keyName, std::string_view valueName, std::string_view text);

// The key and every key below it (up to another mark) may be opened with these rights only; an
// open asking for any other gets ERROR_ACCESS_DENIED.
void allowOnly(HKEY root, std::string_view keyName, REGSAM rights);
// As HKEY_LOCAL_MACHINE is for an ordinary user: KEY_READ only.
inline void setUserReadOnly(HKEY root, std::string_view keyName)
{
    allowOnly(root, keyName, KEY_READ);
}

// A test's registry: empty while this lives, back to the defaults afterwards.
class Cleared {
public:
    Cleared() { clear(); }
    Cleared(const Cleared&) = delete;
    Cleared& operator=(const Cleared&) = delete;
    ~Cleared() { restoreDefaults(); }
};

// Handles opened and not yet closed; lets tests see that every open is matched by a close.
std::size_t openHandleCount();

} // namespace registry_seeding
