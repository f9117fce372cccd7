#ifndef TRACELOG_H
#define TRACELOG_H

#include <QLoggingCategory>

// The program's trace: its debug lines, off unless turned on with
// QT_LOGGING_RULES="ostrel.trace.debug=true". Header only, for every Qt module.
inline const QLoggingCategory& lcTrace()
{
    static const QLoggingCategory category("ostrel.trace", QtWarningMsg);
    return category;
}

#endif // TRACELOG_H
