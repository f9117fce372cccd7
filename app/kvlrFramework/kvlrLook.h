#ifndef KVLRLOOK_H
#define KVLRLOOK_H

#include <QFont>

class QWidget;

// Font sizes of the framework's dialogs. Their forms give sizes in points of
// 1/72 inch on a 72-dpi screen, that is in pixels; on a 96-dpi desktop the
// same point sizes would be a third larger and no longer fit the fixed
// windows. So each given size is applied as a pixel size.
class kvlrLook
{
public:
    // font with the design size applied.
    static QFont designFont(QFont font, int size);
    // Every widget of root (root included) with a font of its own gets its
    // point size as pixel size.
    static void useDesignSizes(QWidget* root);
    // The dialog's font at the design size, for the dialog and every widget in
    // it without a font of its own (a style sheet stops the usual inheritance).
    static void setDialogFont(QWidget* dialog, int size);
};

#endif // KVLRLOOK_H
