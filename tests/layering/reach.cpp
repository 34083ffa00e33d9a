// Compiled as if it were a file of one target, with exactly that target's include folders: it
// builds only if the target reaches the headers it links and no other. The preprocessor answers,
// so no compiler message is read. One header stands for each layer.
#if __has_include(<QWidget>) != TAVREL_REACHES_QT
#error "Qt: not as the layering says"
#endif
#if __has_include("platform/get_key_value.h") != TAVREL_REACHES_PLATFORM
#error "platform/: not as the layering says"
#endif
#if __has_include("toolkit/form.h") != TAVREL_REACHES_TOOLKIT
#error "toolkit/: not as the layering says"
#endif
#if __has_include("game/form1.h") != TAVREL_REACHES_WINDOWS
#error "game/: not as the layering says"
#endif
#if __has_include("dialogs/form2.h") != TAVREL_REACHES_WINDOWS
#error "dialogs/: not as the layering says"
#endif
#if __has_include("program.h") != TAVREL_REACHES_PROGRAM
#error "program.h: not as the layering says"
#endif

int probe() { return 0; }
