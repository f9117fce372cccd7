#ifndef QCKWIDGET_H
#define QCKWIDGET_H

#include <QQuickPaintedItem>

// The painted-item base of the shot views; it adds nothing.
class QckWidget : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit QckWidget(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}
};

#endif // QCKWIDGET_H
