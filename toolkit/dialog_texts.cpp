/*
 * Settles at compile time, by Qt version, how a dialog's labels are read.
 */
#include "toolkit/dialog_texts_p.h"

#include <QtGlobal>

namespace toolkit {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
bool DialogTexts::asDescription() { return false; }
#else
bool DialogTexts::asDescription() { return true; }
#endif

} // namespace toolkit
