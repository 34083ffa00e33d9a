#pragma once

#include "platform/win32_registry.h"

#include <string>

// Reads the value SubKeyRef of the key KeyName under KeyRoot (for the About window,
// HKEY_LOCAL_MACHINE) as text into KeyVal.
//
// Returns true when the key opened and the value was read: a REG_SZ value gives its text without
// the terminating NUL (all its characters when it was stored without one), a REG_DWORD value its
// number as unsigned decimal text, and a value of any other type leaves KeyVal as it was.
// Returns false with KeyVal empty when the key or the value is missing, cannot be opened for
// reading, or holds more than 1024 bytes.
//
// Throws (an exception derived from std::exception) when the value holds no data at all; the
// caller's failure trap is meant to catch it. The key is closed on every road.
bool GetKeyValue(
    HKEY KeyRoot, const std::string& KeyName, const std::string& SubKeyRef, std::string& KeyVal);
