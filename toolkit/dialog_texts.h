#pragma once

namespace toolkit {

// How a dialog's texts reach a screen reader as the dialog opens, by what the screen reader of
// this Qt's release reads once. Orca 43 (Debian 12, Qt 6.4) reads a dialog's description, and of
// its loose labels only those of three words or more: there the dialog is described by its
// labels, which say that they label it, so that it reads them all, once. Orca 48 (Debian 13, Qt
// 6.8) reads any description of a dialog twice, as its text and again as its description: there
// the labels are left loose, and it reads those of three words or more once.
struct DialogTexts {
    static bool asDescription();
};

} // namespace toolkit
