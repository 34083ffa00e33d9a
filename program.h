#pragma once

#include "dialogs/form2.h"
#include "dialogs/frmabout.h"
#include "game/form1.h"
#include "toolkit/application.h"

#include <vector>

// The program as the toolkit starts it: its title and its windows, the start-up window first.
// main.cpp, the tests and the benchmarks all start the same program from here.
namespace program {

inline constexpr const char* title = "Tavrel";

inline std::vector<toolkit::FormDescription> windows()
{
    using toolkit::describe;
    return { describe<Form1>("Form1"), describe<Form2>("Form2"), describe<frmAbout>("frmAbout") };
}

} // namespace program
