#include "dialogs/form2.h"
#include "dialogs/frmabout.h"
#include "game/form1.h"
#include "toolkit/application.h"

int main(int argc, char* argv[])
{
    using toolkit::describe;
    return toolkit::Application::exec(argc > 0 ? argv[0] : "tavrel", "Tavrel",
        { describe<Form1>("Form1"), describe<Form2>("Form2"), describe<frmAbout>("frmAbout") });
}
