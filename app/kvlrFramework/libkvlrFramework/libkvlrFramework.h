#ifndef LIBKVLRFRAMEWORK_H
#define LIBKVLRFRAMEWORK_H

// Entry functions of the application framework, under plain names: kvlr_...
// work on the framework singleton (made on first use), fc_... make sure the
// facade object exists and forward to them.
// Texts are NUL-terminated UTF-8; a null pointer counts as an empty text. A
// text returned stays valid until the same function is called again. GUI
// thread only.
extern "C" {

// Makes the framework singleton unless it exists; always true.
bool kvlr_init();
const char* kvlr_getAppContentPath();
const char* kvlr_getPrefsPath();
const char* kvlr_findStyleElement(const char* tag);
const char* kvlr_findCustomElement(const char* fileName, const char* tag);
const char* kvlr_getPrefsValue(const char* key, bool frameworkScope);
void kvlr_setPrefsValue(const char* key, const char* value, bool frameworkScope);
void kvlr_splashPanel();
void kvlr_aboutPanel(const char* version);
void kvlr_showHelp();
void kvlr_showSupport(const char* version);
void kvlr_searchUpdate();

// Makes a new facade object (also when one exists); always true.
bool fc_initsys();
// Ends the facade object; a later fc_ call makes a new one.
void fc_release();
const char* fc_getAppContentPath();
const char* fc_getPrefsPath();
const char* fc_findStyleElement(const char* tag);
const char* fc_findCustomElement(const char* fileName, const char* tag);
const char* fc_getPrefsValue(const char* key, bool frameworkScope);
void fc_setPrefsValue(const char* key, const char* value, bool frameworkScope);
// The splash (closed by itself after 4 s) and the silent update check;
// returns at once.
void fc_splashPanel();
// Modal about and support panels with the profile engine's version text.
void fc_aboutPanel(const char* version);
void fc_supportPanel(const char* version);
// The manual update check with its dialog.
void fc_updatePanel();
// The manual in the framework's language.
void fc_helpPanel();
}

// The facade object: it only has to exist while the fc_ functions run.
class libkvlrFramework
{
public:
    static libkvlrFramework* instance();
    static libkvlrFramework* createNew();
    static void release();

private:
    static libkvlrFramework* refToSelf;
};

#endif // LIBKVLRFRAMEWORK_H
