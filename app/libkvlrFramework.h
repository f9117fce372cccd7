#ifndef LIBKVLRFRAMEWORK_H
#define LIBKVLRFRAMEWORK_H

// Entry functions of the application framework, under plain names. Texts are
// NUL-terminated UTF-8; a null pointer counts as an empty text. GUI thread
// only, with the application object in place.
extern "C" {

// Makes a new framework singleton (also when one exists); always true.
bool kvlr_init();

// The splash (closed by itself after 4 s) and the silent update check;
// returns at once. Creates the framework singleton when there is none.
void fc_splashPanel();
// Modal about and support panels with the profile engine's version text.
void fc_aboutPanel(const char* version);
void fc_supportPanel(const char* version);
// The manual update check with its dialog.
void fc_updatePanel();
// The program's manual in the framework's language.
void fc_helpPanel();
}

#endif // LIBKVLRFRAMEWORK_H
