// LeakSanitizer's suppressions, built into every program of a sanitizer build, so that a run's
// status says whether the program leaked.
//
// libdbus still holds one block of 1032 bytes when the game ends, whatever was played: it is
// allocated as Qt makes its first D-Bus connection, it does not grow with play, and its stack
// ends inside libdbus, which is built without the frame pointers that would say more.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
