#include "PlatformDisplayProfile.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QX11Info>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "CmsProfile.h"

extern char** environ;

// Qt keeps process-lifetime allocations; Qt tests run without leak checks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// A private X server. Xvfb left to pick a free display itself races with
// servers started at the same moment, so each try names its own display,
// spread by process id, and the next one is tried when that fails.
class XServer {
public:
    XServer()
    {
        const int first = 100 + int(getpid() % 400) * 2;
        for (int attempt = 0; attempt < 8 && mDisplay.empty(); ++attempt) {
            if (start(first + attempt) && waitUntilReady())
                break;
            stop();
        }
    }
    ~XServer() { stop(); }
    const std::string& display() const { return mDisplay; }

private:
    // Xvfb writes the display number to the pipe once it accepts connections,
    // and exits (the pipe closes) when the display is taken.
    bool start(int number)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        const std::string display = ":" + std::to_string(number);
        const char* argv[] = {"Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp",
                              "-screen", "0", "64x64x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&mPid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char buf[32] = {};
        const ssize_t n = mPid > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
        close(fds[0]);
        if (n <= 0 || std::atoi(buf) != number)
            return false;
        mDisplay = display;
        return true;
    }

    void stop()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
        mPid = -1;
        mDisplay.clear();
    }

    // Wait (bounded) until a client can connect.
    bool waitUntilReady() const
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            xcb_connection_t* c = xcb_connect(mDisplay.c_str(), nullptr);
            const bool ok = !xcb_connection_has_error(c);
            xcb_disconnect(c);
            if (ok)
                return true;
            usleep(25000);
        }
        return false;
    }

    pid_t mPid = -1;
    std::string mDisplay;
};

void setRootProperty(const char* name, const QByteArray& bytes)
{
    xcb_connection_t* c = QX11Info::connection();
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    ASSERT_TRUE(atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(QX11Info::appRootWindow()), atom->atom,
                        XCB_ATOM_CARDINAL, 8, uint32_t(bytes.size()), bytes.constData());
    std::free(atom);
    xcb_flush(c);
}

QByteArray bytesOf(const CmsProfile& p)
{
    return QByteArray(reinterpret_cast<const char*>(p.bytes().data()), int(p.bytes().size()));
}

// Profiles made a second apart differ in their creation date and ID only.
QByteArray undated(QByteArray bytes)
{
    if (bytes.size() >= 128) {
        bytes.replace(24, 12, QByteArray(12, '\0'));
        bytes.replace(84, 16, QByteArray(16, '\0'));
    }
    return bytes;
}

TEST(platform_X11, DisplayProfileComesFromTheRootWindow)
{
    ASSERT_EQ(access("/usr/bin/Xvfb", X_OK), 0) << "Xvfb is missing: install the Debian package xvfb";
    XServer server;
    ASSERT_FALSE(server.display().empty()) << "no Xvfb server accepted connections";
    qputenv("DISPLAY", server.display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    ASSERT_TRUE(QX11Info::isPlatformX11());

    std::unique_ptr<CmsProfile> srgb = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    std::unique_ptr<CmsProfile> adobe = CmsProfile::makeStandardRgb(CmsStandardRgb::AdobeRGB1998);
    ASSERT_TRUE(srgb && adobe);

    // No property yet: sRGB.
    EXPECT_TRUE(platform::x11RootIccProfile().isEmpty());
    EXPECT_EQ(undated(platform::displayProfileBytes()), undated(bytesOf(*srgb)));

    setRootProperty("_ICC_PROFILE", bytesOf(*adobe));
    EXPECT_EQ(platform::x11RootIccProfile(), bytesOf(*adobe));
    EXPECT_EQ(platform::displayProfileBytes(), bytesOf(*adobe));
    // The second screen has its own property, not set here.
    EXPECT_EQ(undated(platform::displayProfileBytes(1)), undated(bytesOf(*srgb)));

    // A property that is not a profile is not used.
    setRootProperty("_ICC_PROFILE", QByteArray(300, 'x'));
    EXPECT_EQ(undated(platform::displayProfileBytes()), undated(bytesOf(*srgb)));
}

} // namespace
