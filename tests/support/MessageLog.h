// Qt messages of a test program kept for its tests to read instead of
// printed.
#pragma once

#include <cstdio>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Which messages are kept; the others are printed.
enum class KeptMessages { All, DebugAndInfo };

namespace detail {

inline QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

inline QStringList& logList()
{
    static QStringList list;
    return list;
}

inline KeptMessages& logKept()
{
    static KeptMessages kept = KeptMessages::All;
    return kept;
}

inline void keepMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (logKept() == KeptMessages::DebugAndInfo && type != QtDebugMsg && type != QtInfoMsg) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        return;
    }
    QMutexLocker lock(&logMutex());
    logList() << text;
}

} // namespace detail

// Installs the message handler, with the program's trace turned on for the
// tests to read; before the first message to keep.
inline void keepQtMessages(KeptMessages kept)
{
    detail::logKept() = kept;
    // Called before main, the rules wait for the application object: set now,
    // they would fix the system locale before the test main has set it.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "ostrel.trace.debug=true");
    qAddPreRoutine([]() { QLoggingCategory::setFilterRules(QStringLiteral("ostrel.trace.debug=true")); });
    qInstallMessageHandler(detail::keepMessage);
}

inline QStringList keptMessages()
{
    QMutexLocker lock(&detail::logMutex());
    return detail::logList();
}

inline void clearKeptMessages()
{
    QMutexLocker lock(&detail::logMutex());
    detail::logList().clear();
}

// The messages kept since the last call, one entry per message.
inline QStringList takeKeptMessages()
{
    QMutexLocker lock(&detail::logMutex());
    QStringList list = detail::logList();
    detail::logList().clear();
    return list;
}

} // namespace testsupport
