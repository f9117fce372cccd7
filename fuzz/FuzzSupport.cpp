/*
 * Gives the fuzz targets a disk copy of each input, a quieter Qt and private data folders. Each
 * helper does its setup once per process through a function-local static, so a target may call it
 * for every input. writeInput keeps one folder and overwrites the file of that name, so a returned
 * path holds its input only until the next such call.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace fuzz {
namespace {

// The private folder, made on first use and removed when the process ends.
class WorkFolder
{
public:
    WorkFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/ostrel-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            m_path = buf.data();
    }
    ~WorkFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

void dropDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

} // namespace

void quietQt()
{
    static const bool installed = (qInstallMessageHandler(dropDebug), true);
    (void)installed;
}

std::string writeInput(const uint8_t* data, size_t size, const char* name)
{
    static WorkFolder folder;
    if (folder.path().empty())
        return std::string();
    const std::string path = folder.path() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
    // fclose flushes buffered bytes, so its failure also means an incomplete file; it comes first
    // so that a short write still closes the file.
    if (std::fclose(f) != 0 || !ok)
        return std::string();
    return path;
}

bool privateDataRoot()
{
    static QTemporaryDir root;
    static const bool ready = root.isValid() && ::setenv("XDG_DATA_HOME", root.path().toLocal8Bit().constData(), 1) == 0
                              && ::setenv("XDG_CONFIG_HOME", root.path().toLocal8Bit().constData(), 1) == 0;
    return ready;
}

} // namespace fuzz
