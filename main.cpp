#include "command_line.h"
#include "program.h"

int main(int argc, char* argv[])
{
    if (const auto status = command_line::answer(argc, argv))
        return *status;
    // Qt is given no arguments: the program's own are answered above.
    return toolkit::Application::exec(
        argc > 0 ? argv[0] : "tavrel", program::title, program::windows(), program::desktop());
}
