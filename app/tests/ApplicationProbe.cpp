// Constructs the application object in the environment it is started in and
// prints what the tests check: language, locale, translations, menu bar.
#include <clocale>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include "kvlrFramework.h"
#include "libkvlrFramework.h"
#include "ox_Application.h"
#include "ox_Settings.h"

namespace {

// Roles not listed give an empty string, so an ordinary entry is printed as its bare text, while a
// Quit entry becomes "Quit(quit)".
QString roleName(QAction::MenuRole role)
{
    switch (role) {
    case QAction::PreferencesRole: return QStringLiteral("(preferences)");
    case QAction::QuitRole: return QStringLiteral("(quit)");
    case QAction::AboutRole: return QStringLiteral("(about)");
    default: return QString();
    }
}

// Searches the top-level widgets, so it finds a menu bar that has no parent window; a bar embedded
// in a window is not listed. A title ends with ":", entries are joined by "|" and menus by ";", as
// in "App:Quit(quit);Help:Support...". Without such a bar the result is empty.
QString describeMenuBar()
{
    QStringList menus;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* bar = qobject_cast<QMenuBar*>(widget);
        if (!bar)
            continue;
        for (QAction* menuAction : bar->actions()) {
            QStringList entries;
            for (QAction* a : menuAction->menu()->actions()) {
                QString entry = a->text() + roleName(a->menuRole());
                if (a->isCheckable())
                    entry += a->isChecked() ? QStringLiteral("[checked]") : QStringLiteral("[unchecked]");
                // Only the presence of a shortcut is told, not its keys.
                if (!a->shortcut().isEmpty())
                    entry += QStringLiteral("[shortcut]");
                entries << entry;
            }
            menus << menuAction->text() + QLatin1Char(':') + entries.join(QLatin1Char('|'));
        }
    }
    return menus.join(QLatin1Char(';'));
}

// The reader splits the output into lines and each line at its first "=", so a value may contain
// "=" but no line break.
void print(const char* key, const QString& value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv)
{
    ox_Application app(argc, argv);
    char number[32];
    // Formatted after the application object exists, so the text shows the decimal point then in
    // force: a German LC_NUMERIC would give "2,5".
    std::snprintf(number, sizeof number, "%.1f", 2.5);
    print("language", ox_Settings::instance()->language());
    print("locale", QLocale().name());
    // A null locale only queries the current setting and changes nothing.
    print("numeric", QString::fromLatin1(std::setlocale(LC_NUMERIC, nullptr)));
    print("printf", QString::fromLatin1(number));
    // The source text is in lower case, so "English" in the output proves that a translation was
    // found.
    print("english", QCoreApplication::translate("ox_PreferencesDialog", "english"));
    print("quit", QCoreApplication::translate("ox_Application", "Quit", "Menu entry"));
    print("name", QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName() +
                      QLatin1Char('/') + QCoreApplication::applicationVersion());
    print("menus", describeMenuBar());
    print("copyright", ox_Application::copyRightStr());
    // The framework as start-up makes it after the application object.
    kvlr_init();
    print("frameworkLanguage", kvlrFramework::instance()->language);
    // Read again because kvlr_init() has run since the first reading and could have changed the
    // default locale.
    print("frameworkLocale", QLocale().name());
    print("frameworkText", QCoreApplication::translate("UpdateDialog", "Automatisch nach Updates suchen"));
    print("qtCancel", QCoreApplication::translate("QPlatformTheme", "Cancel"));
    print("systemError", QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    print("aboutCopyright", kvlrFramework::instance()->kvlrFindStyleElement(QStringLiteral("copyright")));
    std::fflush(stdout);
    return 0;
}
