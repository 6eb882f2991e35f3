#include "upload/UploadFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace {
QString quoted(const LocalFilePath& path)
{
    //: Quotation marks around a file name, as the language writes them.
    return QCoreApplication::translate("UploadFile", "\u201c%1\u201d").arg(path.fileName());
}

// File systems whose files the kernel makes up as they are read: their size says nothing of
// what a read gives (0 for /proc/self/environ, 4096 for a sysfs attribute).
bool sizeIsMadeUp(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (fs.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
        return true;
    default:
        return false;
    }
}
} // namespace

std::variant<std::shared_ptr<UploadFile>, QString> UploadFile::open(const QString& path)
{
    const std::optional<LocalFilePath> local = LocalFilePath::fromLocalFile(path);
    if (!local)
        return tr("This file cannot be sent: its name holds a character no file name can have.");
    return open(*local);
}

std::variant<std::shared_ptr<UploadFile>, QString> UploadFile::open(const LocalFilePath& path,
                                                                    bool* folder)
{
    // O_NONBLOCK: opening a FIFO must not hang the window; regular files ignore it.
    const int fd = ::open(path.bytes().constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
        if (folder)
            *folder = true;
        return tr("%1 is a folder. Folders cannot be sent; drop the files inside it.")
            .arg(quoted(path));
    }
    // A file whose size is not known before it is read cannot go with an exact length.
    if (!S_ISREG(st.st_mode) || sizeIsMadeUp(fd)) {
        ::close(fd);
        return QCoreApplication::translate("UploadFile", "%1 is not a regular file.")
            .arg(quoted(path));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Asked of the descriptor, not the path: it names the file that is sent, even if a link
    // changes after the open.
    const QString opened = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    const Stamp stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
    return std::shared_ptr<UploadFile>(new UploadFile(fd, stamp, opened));
}

UploadFile::~UploadFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<UploadFile::Stamp> UploadFile::stampOf(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return Stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

bool UploadFile::changedSinceOpen() const
{
    const std::optional<Stamp> now = stampOf(m_fd);
    return now && *now != m_stamp;
}

std::unique_ptr<QFile> UploadFile::takeFile()
{
    if (std::exchange(m_taken, true) || m_fd < 0)
        return nullptr;
    // A descriptor of its own for the reader, which closes it when the body is done; this one
    // stays for changedSinceOpen(). Reads start at 0 and seek: the shared offset does not matter.
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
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
