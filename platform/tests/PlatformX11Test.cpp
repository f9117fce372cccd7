#include "PlatformDisplayProfile.h"

#include <chrono>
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
            const auto begun = std::chrono::steady_clock::now();
            const bool started = start(first + attempt);
            const bool ready = started && waitUntilReady();
            const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - begun).count());
            mTries += ":" + std::to_string(first + attempt) + (started ? (ready ? " ready" : " not connectable")
                                                                       : " not started") +
                      " after " + std::to_string(ms) + " ms; ";
            if (ready)
                break;
            stop();
        }
    }
    ~XServer() { stop(); }
    const std::string& display() const { return mDisplay; }
    // What each display tried gave, for a failure's message.
    const std::string& tries() const { return mTries; }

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
        // The number and its line end come in two writes: the pipe stays open
        // until the line is whole, or the server's second write fails and it
        // exits.
        std::string said;
        char c = 0;
        while (mPid > 0 && said.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n')
            said += c;
        close(fds[0]);
        if (c != '\n' || std::atoi(said.c_str()) != number)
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

    // Wait until a client can connect: a server that said it is ready is
    // given a minute, as on a machine whose cores are all busy, unless it ends.
    bool waitUntilReady()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            xcb_connection_t* c = xcb_connect(mDisplay.c_str(), nullptr);
            const bool ok = !xcb_connection_has_error(c);
            xcb_disconnect(c);
            if (ok)
                return true;
            if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
                mPid = -1;
                return false;
            }
            usleep(25000);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    pid_t mPid = -1;
    std::string mDisplay;
    std::string mTries;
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
    ASSERT_FALSE(server.display().empty()) << "no Xvfb server accepted connections: " << server.tries();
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
