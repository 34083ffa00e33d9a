// Started by platform_driver: appends its argument count and its first argument to "marker" in
// its own folder, so the driver sees that it ran, how often and as what.

#include <cstdio>
#include <string>
#include <windows.h>

int main(int argc, char** argv)
{
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string marker(self, length);
    marker.erase(marker.find_last_of('\\') + 1);
    marker += "marker";
    std::FILE* file = std::fopen(marker.c_str(), "a");
    if (!file)
        return 1;
    std::fprintf(file, "%d|%s\n", argc, argv[0]);
    std::fclose(file);
    return 0;
}
