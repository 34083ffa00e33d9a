// Started by tst_launch as a program the game starts: writes beside itself, in a file "seen",
// what it was started with, one "name=value" a line: its argv[0], its argument count, the
// signals it has blocked and ignored (as /proc/self/status gives them) and its session.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

int main(int argc, char* argv[])
{
    const std::filesystem::path folder
        = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path partial = folder / "seen.partial";
    {
        std::ofstream seen(partial);
        seen << "argv0=" << (argc > 0 ? argv[0] : "") << '\n' << "argc=" << argc << '\n';
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:"))
                seen << line.substr(0, 6) << '=' << line.substr(line.find_first_not_of(" \t", 7))
                     << '\n';
        }
        seen << "session=" << ::getsid(0) << '\n';
    }
    // Whole or not at all, for the test that waits for it.
    std::filesystem::rename(partial, folder / "seen");
    return 0;
}
