#pragma once

namespace toolkit {

// How a dialog's texts reach a screen reader as the dialog opens, by what the screen reader of
// this Qt's release reads once. Orca 43 (Debian 12, Qt 6.4) reads a dialog's description, and of
// its loose labels only those of three words or more: the dialog is described by its labels'
// texts, and the labels say that they label it, so that they are not read again as loose ones.
// Orca 48 (Debian 13, Qt 6.8) reads a dialog's description twice, as its text and again as its
// description, and of what labels a dialog only the first: the labels are left loose, and it
// reads those of three words or more, once.
struct DialogTexts {
    // Described by its labels' texts, which point at it; otherwise its labels are loose.
    static bool asDescription();
};

} // namespace toolkit
