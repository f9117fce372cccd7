import QtQuick 2.3

// The switch between profiling and job editing; this edition draws nothing.
Item {
    property bool isProfiling: true

    width: 0
    height: 0
    visible: false
}
