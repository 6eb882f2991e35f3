#include "upload/UploadFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
QString quoted(const QString& path)
{
    //: Quotation marks around a file name, as the language writes them.
    return QCoreApplication::translate("UploadFile", "\u201c%1\u201d")
        .arg(QFileInfo(path).fileName());
}
} // namespace

std::variant<std::shared_ptr<UploadFile>, QString> UploadFile::open(const QString& path)
{
    // O_NONBLOCK: opening a FIFO must not hang the window; regular files ignore it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return QCoreApplication::translate("UploadFile", "%1 no longer exists.")
                .arg(quoted(path));
        return QCoreApplication::translate("UploadFile", "%1 could not be read: %2.")
            .arg(quoted(path), QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return QCoreApplication::translate("UploadFile", "%1 could not be read: %2.")
            .arg(quoted(path), QString::fromLocal8Bit(std::strerror(error)));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return QCoreApplication::translate("UploadFile",
                                           "%1 is a folder. Only files can be uploaded.")
            .arg(quoted(path));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return QCoreApplication::translate("UploadFile", "%1 is not a regular file.")
            .arg(quoted(path));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Asked of the descriptor, not the path: it names the file that is sent, even if a link
    // changes after the open.
    const QString opened = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    return std::shared_ptr<UploadFile>(new UploadFile(fd, qint64(st.st_size), opened));
}

UploadFile::~UploadFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<QFile> UploadFile::takeFile()
{
    const int fd = std::exchange(m_fd, -1);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}
