/*
 * Hands title, windows and desktop to the toolkit and returns its exit status.
 */
#include "program.h"

int main(int argc, char* argv[])
{
    return toolkit::Application::exec(
        argc > 0 ? argv[0] : "tavrel", program::title, program::windows(), program::desktop());
}
