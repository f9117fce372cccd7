/*
 * Forwards the fc_ functions to their kvlr_ counterparts after making sure that a facade object
 * exists. That object holds no data and the forwarded calls do not use it, so ending it leaves the
 * framework singleton and its settings as they are. Returned texts lie in the buffers of the kvlr_
 * functions, so an fc_ call also replaces the text its kvlr_ counterpart returned before.
 */
#include "libkvlrFramework.h"

libkvlrFramework* libkvlrFramework::refToSelf = nullptr;

libkvlrFramework* libkvlrFramework::instance()
{
    if (!refToSelf)
        refToSelf = new libkvlrFramework;
    return refToSelf;
}

libkvlrFramework* libkvlrFramework::createNew()
{
    // An earlier facade object stays alive, as the framework's objects do.
    refToSelf = new libkvlrFramework;
    return refToSelf;
}

void libkvlrFramework::release()
{
    // Deleting a null pointer does nothing, so release may be called twice; the cleared pointer
    // lets instance() make a new object.
    delete refToSelf;
    refToSelf = nullptr;
}

extern "C" {

bool fc_initsys()
{
    // Does not start the framework itself, which the first forwarded call does.
    libkvlrFramework::createNew();
    return true;
}

void fc_release() { libkvlrFramework::release(); }

const char* fc_getAppContentPath()
{
    libkvlrFramework::instance();
    return kvlr_getAppContentPath();
}

const char* fc_getPrefsPath()
{
    libkvlrFramework::instance();
    return kvlr_getPrefsPath();
}

const char* fc_findStyleElement(const char* tag)
{
    libkvlrFramework::instance();
    return kvlr_findStyleElement(tag);
}

const char* fc_findCustomElement(const char* fileName, const char* tag)
{
    libkvlrFramework::instance();
    return kvlr_findCustomElement(fileName, tag);
}

const char* fc_getPrefsValue(const char* key, bool frameworkScope)
{
    libkvlrFramework::instance();
    return kvlr_getPrefsValue(key, frameworkScope);
}

void fc_setPrefsValue(const char* key, const char* value, bool frameworkScope)
{
    libkvlrFramework::instance();
    kvlr_setPrefsValue(key, value, frameworkScope);
}

void fc_splashPanel()
{
    libkvlrFramework::instance();
    kvlr_splashPanel();
}

void fc_aboutPanel(const char* version)
{
    libkvlrFramework::instance();
    kvlr_aboutPanel(version);
}

void fc_supportPanel(const char* version)
{
    libkvlrFramework::instance();
    kvlr_showSupport(version);
}

void fc_updatePanel()
{
    libkvlrFramework::instance();
    kvlr_searchUpdate();
}

void fc_helpPanel()
{
    libkvlrFramework::instance();
    kvlr_showHelp();
}
}
