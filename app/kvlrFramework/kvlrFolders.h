#ifndef KVLRFOLDERS_H
#define KVLRFOLDERS_H

#include <QString>

// The folders of the application framework. The resources folder (style
// document, translations, images, manuals) lies beside the executable in the
// build tree ("resources"), else in the install prefix's "share/ostrelraw".
class kvlrFolders
{
public:
    // The folder of the running executable.
    static QString executableDirPath();
    // The folder above the executable's folder, absolute.
    static QString contentsPath();
    static QString resourcesPath();
    // The folder of the user's settings files ($XDG_CONFIG_HOME).
    static QString preferencesPath();
    // An image of the resources folder: name there, else in "pics_oem", else
    // the path in "Images" whether it exists or not.
    static QString imagePath(const QString& name);
    // The framework's own pictures ("background.png"): resources + "/libkvlrFramework/".
    static QString frameworkImagePath(const QString& name);

    // Tests: the executable's and the resources folder to use; empty texts
    // return to the real ones.
    static void setFoldersForTesting(const QString& executableDir, const QString& resourcesDir);
};

#endif // KVLRFOLDERS_H
