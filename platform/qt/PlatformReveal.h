#pragma once

#include <functional>

#include <QString>

namespace platform {

// Shows a file selected in the desktop's file manager: the D-Bus call
// org.freedesktop.FileManager1.ShowItems with the file's URL when a file
// manager offers it on the session bus, else (or when that call fails) the
// file's folder opened through QDesktopServices. Runs no program and builds no
// command line; returns at once without waiting for the file manager. An
// empty path does nothing. notShown runs (now or when the file manager has
// answered) when neither the file manager nor the desktop showed the folder.
// GUI thread.
void revealFile(const QString& path, const std::function<void()>& notShown = nullptr);

} // namespace platform
