#pragma once

namespace toolkit {

// How a dialog's texts reach a screen reader as the dialog opens, by what the screen reader of
// this Qt's release reads once. Orca 43 (Debian 12, Qt 6.4) reads a dialog's description, and
// of its loose labels only those of three words or more: the dialog is described by its labels'
// texts. Orca 48 (Debian 13, Qt 6.8) reads a dialog's description twice, as its text and again
// as its description: the dialog is labelled by its labels instead, which it reads once, before
// the dialog's title. Either way the labels say that they label the dialog, so that neither
// reads them again as loose ones.
struct DialogTexts {
    // Described by its labels' texts; otherwise labelled by the labels.
    static bool asDescription();
};

} // namespace toolkit
