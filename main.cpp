#include "program.h"

int main(int argc, char* argv[])
{
    return toolkit::Application::exec(argc, argv, program::title, program::windows());
}
