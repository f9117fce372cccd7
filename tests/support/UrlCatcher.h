#ifndef URLCATCHER_H
#define URLCATCHER_H

#include <QList>
#include <QObject>
#include <QUrl>

namespace ctltest {

// Receives the addresses that the program asks the desktop to open
// (QDesktopServices::setUrlHandler with the slot "open").
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace ctltest

#endif // URLCATCHER_H
