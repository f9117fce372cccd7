import QtQuick 2.3
import QtQuick.Controls 1.2

// A main window that does not load: the property type is unknown.
ApplicationWindow {
    visible: true
    property NoSuchType broken
}
