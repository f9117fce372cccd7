/*
 * Turns point sizes of dialog fonts into equal pixel sizes, either for the widgets that have a
 * font of their own or for a dialog and the widgets in it that have none.
 */
#include "kvlrLook.h"

#include <QWidget>

QFont kvlrLook::designFont(QFont font, int size)
{
    font.setPixelSize(size);
    return font;
}

void kvlrLook::setDialogFont(QWidget* dialog, int size)
{
    const QFont font = designFont(dialog->font(), size);
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (!widget->testAttribute(Qt::WA_SetFont))
            widget->setFont(font);
    }
    dialog->setFont(font);
}

void kvlrLook::useDesignSizes(QWidget* root)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!widget->testAttribute(Qt::WA_SetFont))
            continue;
        const int points = widget->font().pointSize();
        // pointSize() is -1 for a font already sized in pixels, so a second run changes nothing.
        if (points > 0)
            widget->setFont(designFont(widget->font(), points));
    }
}
