#ifndef MYTHREADEVENTS_H
#define MYTHREADEVENTS_H

#include <QEvent>
#include <QString>

// Events that the profiling thread posts to its receiver on the GUI thread.
static const QEvent::Type kMyProgressEventType = QEvent::Type(1000);
static const QEvent::Type kMyDoneEventType = QEvent::Type(1001);
static const QEvent::Type kMyAbortEventType = QEvent::Type(1002);
static const QEvent::Type kMyTextEventType = QEvent::Type(1003);

// Progress in thousandths, a multiple of ten from 0 to 1000.
class MyProgressEvent : public QEvent
{
public:
    explicit MyProgressEvent(int value) : QEvent(kMyProgressEventType), mValue(value) {}
    int value() const { return mValue; }

private:
    int mValue;
};

// End of a run: the result code and, when it is 0, the profile path.
class MyDoneEvent : public QEvent
{
public:
    MyDoneEvent(int code, const QString& path) : QEvent(kMyDoneEventType), mCode(code), mPath(path) {}
    int code() const { return mCode; }
    const QString& path() const { return mPath; }

private:
    int mCode;
    QString mPath;
};

// End of a run that was asked to stop.
class MyAbortEvent : public QEvent
{
public:
    MyAbortEvent() : QEvent(kMyAbortEventType) {}
};

// The profile path of the entry about to run.
class MyTextEvent : public QEvent
{
public:
    explicit MyTextEvent(const QString& text) : QEvent(kMyTextEventType), mText(text) {}
    const QString& text() const { return mText; }

private:
    QString mText;
};

#endif // MYTHREADEVENTS_H
