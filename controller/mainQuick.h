#ifndef MAINQUICK_H
#define MAINQUICK_H

#include <QString>

class QQmlContext;

// The whole program: start-up, the event loop and the shutdown. Returns the
// event loop's exit code, or 1 when the main QML file does not load. A test
// program may name a QML file that the main window loads to drive its pages.
int mainQuick(int argc, char** argv, const QString& qmlTestScript = QString());

// Publishes the QML types of the shot view (modules "CppImage" and
// "CppZoomedArea" 1.0).
void registerQmlTypes();

// Sets the controller and its property maps as the context properties the
// pages read; qmlTestScript names a driving QML file (empty: none).
void publishController(QQmlContext* context, const QString& qmlTestScript);

#endif // MAINQUICK_H
