#pragma once

namespace toolkit {

// How a dialog's texts reach a screen reader as the dialog opens, by what the screen reader of
// this Qt's release reads once. Orca 43 (Debian 12, Qt 6.4) reads a dialog's description, and
// loose labels of three words or more only; Orca 48 (Debian 13, Qt 6.8) reads a description twice,
// as the dialog's text and again as its description, and reads what labels the dialog once.
struct DialogTexts {
    // The dialog is described by its labels' texts; otherwise it is labelled by the labels.
    static bool asDescription();
};

} // namespace toolkit
