// The file test and the program start on the real Win32 calls (under wine): file attributes
// decide what counts as an ordinary file, and CreateProcess starts exactly the path given.

#include "platform/ordinary_file.h"
#include "platform/program_start.h"
#include "platform/win32_registry.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>

namespace {

// GetTempPathA returns a path that ends in a backslash, so the folder name is appended directly.
// Its space means that all case paths below it contain one.
std::string workspace()
{
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp, length) + "tavrel platform";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string makeFolder(const std::string& path)
{
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

// Like the other checks, returns an empty string on success and otherwise the problem to print. A
// kind other than "file" or "folder" creates nothing, which is how the "missing" case gets its
// absent path.
std::string checkFile(
    const std::string& folder, const char* kind, DWORD attributes, const std::string& expected)
{
    const std::string path = folder + "\\MSINFO32.EXE";
    const std::string kindName = kind;
    if (kindName == "file") {
        // The temporary stream closes at the end of this statement, so the file is written before
        // its attributes change.
        std::ofstream(path) << "data";
        // Zero stands for no special attributes, but the call needs FILE_ATTRIBUTE_NORMAL to say
        // that.
        if (!SetFileAttributesA(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
            return "could not set the attributes";
        // Confirms that the file system kept the requested bits; otherwise a hidden or system case
        // would blame ordinaryFileName for a file that was never hidden.
        if ((GetFileAttributesA(path.c_str()) & attributes) != attributes)
            return "the file did not keep its attributes";
    } else if (kindName == "folder") {
        CreateDirectoryA(path.c_str(), nullptr);
    }
    const std::string name = platform::ordinaryFileName(path);
    return name == expected ? std::string {}
                            : "gave \"" + name + "\", expected \"" + expected + "\"";
}

std::string fileText(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The started program runs on its own; look for its traces until they appear or time runs out.
std::string waitForText(const std::string& path, const std::string& expected)
{
    std::string text;
    // 1000 attempts with 20 ms sleeps give about 20 seconds. On timeout the last text read is
    // still returned, so the caller can show it.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        text = fileText(path);
        if (text == expected)
            break;
        Sleep(20);
    }
    return text;
}

std::string checkStarts(const std::string& folder, int starts)
{
    char self[MAX_PATH];
    std::string writer(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
    // Swaps the driver's own file name for the writer's, so marker_writer.exe must sit in the same
    // folder as the driver.
    writer.replace(writer.find_last_of('\\') + 1, std::string::npos, "marker_writer.exe");
    const std::string program = folder + "\\tool & more.exe";
    if (!CopyFileA(writer.c_str(), program.c_str(), FALSE))
        return "could not copy " + writer;

    for (int start = 0; start < starts; ++start)
        platform::startProgram(program);
    std::string expected;
    // An argument count of 1 shows that the path was not split at its spaces, and argv[0] must be
    // the whole path. Two starts expect the same line twice, so their order does not matter.
    for (int start = 0; start < starts; ++start)
        expected += "1|" + program + "\n";
    // The writer puts its marker beside its own executable, and the copy runs from this folder.
    const std::string text = waitForText(folder + "\\marker", expected);
    return text == expected ? std::string {} : "marker holds \"" + text + "\"";
}

// Only std::system_error counts as a refusal; another standard exception reaches the catch in
// main's check and fails the case.
std::string checkRefused(const std::string& path)
{
    try {
        platform::startProgram(path);
    } catch (const std::system_error&) {
        return {};
    }
    return "started \"" + path + "\"";
}

} // namespace

int main()
{
    const std::string root = workspace();
    int passed = 0;
    int failed = 0;
    int folders = 0;
    // Gives each case its own numbered folder, so files and markers of one case cannot affect
    // another, and turns an exception into a failure so later cases still run.
    const auto check = [&](const char* name, const std::function<std::string(std::string)>& run) {
        const std::string folder = makeFolder(root + "\\case " + std::to_string(++folders));
        std::string problem;
        try {
            problem = run(folder);
        } catch (const std::exception& failure) {
            problem = std::string("threw: ") + failure.what();
        }
        if (problem.empty()) {
            ++passed;
            return;
        }
        ++failed;
        std::printf("FAIL %s: %s\n", name, problem.c_str());
    };

    check(
        "ordinary file", [](auto folder) { return checkFile(folder, "file", 0, "MSINFO32.EXE"); });
    check("read-only file", [](auto folder) {
        return checkFile(folder, "file", FILE_ATTRIBUTE_READONLY, "MSINFO32.EXE");
    });
    check("hidden file",
        [](auto folder) { return checkFile(folder, "file", FILE_ATTRIBUTE_HIDDEN, ""); });
    check("system file",
        [](auto folder) { return checkFile(folder, "file", FILE_ATTRIBUTE_SYSTEM, ""); });
    check("folder", [](auto folder) { return checkFile(folder, "folder", 0, ""); });
    check("missing", [](auto folder) { return checkFile(folder, "none", 0, ""); });

    check("starts a path with spaces and metacharacters", [](auto folder) {
        // A command shell would split at & and expand %PATH%, so the marker matches only if the
        // path arrives untouched.
        return checkStarts(makeFolder(folder + "\\with space;&^%PATH%(x)'"), 1);
    });
    check("starts twice", [](auto folder) { return checkStarts(folder, 2); });
    check("refuses a missing program",
        [](auto folder) { return checkRefused(folder + "\\missing.exe"); });
    check("refuses a folder", [](auto folder) { return checkRefused(folder); });
    check("refuses an empty path", [](auto) { return checkRefused(""); });

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
