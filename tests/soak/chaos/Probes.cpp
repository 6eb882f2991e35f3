#include "Probes.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace chaos {

qint64 rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

int openFds()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

namespace {

// What a socket inode is: its line in /proc/net (protocol, addresses in hex, state).
QString describeSocket(const QString& inode)
{
    for (const char* table :
         {"tcp", "tcp6", "udp", "udp6", "unix", "netlink", "raw", "raw6", "packet"}) {
        QFile f(QStringLiteral("/proc/self/net/") + QLatin1String(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.contains(inode.toLatin1()))
                return QLatin1String(table) + QLatin1Char(' ') +
                       QString::fromLatin1(line.simplified().left(120));
        }
    }
    return QString();
}

} // namespace

QString fdList()
{
    QStringList out;
    const QDir dir(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : dir.entryList(QDir::NoDotAndDotDot | QDir::System)) {
        const QString target = QFile::symLinkTarget(dir.filePath(fd));
        QString line = fd + QStringLiteral("->") + target;
        const qsizetype at = target.indexOf(QStringLiteral("socket:["));
        if (at >= 0) {
            line += QStringLiteral("  ") + describeSocket(target.mid(at + 8).chopped(1));
            // What the socket itself says: family, type, both ends.
            const int n = fd.toInt();
            int domain = 0, type = 0;
            socklen_t len = sizeof domain;
            ::getsockopt(n, SOL_SOCKET, SO_DOMAIN, &domain, &len);
            len = sizeof type;
            ::getsockopt(n, SOL_SOCKET, SO_TYPE, &type, &len);
            sockaddr_storage local{}, peer{};
            socklen_t localLen = sizeof local, peerLen = sizeof peer;
            ::getsockname(n, reinterpret_cast<sockaddr*>(&local), &localLen);
            const bool connected =
                ::getpeername(n, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0;
            auto text = [](const sockaddr_storage& a) {
                if (a.ss_family != AF_INET)
                    return QStringLiteral("family %1").arg(a.ss_family);
                const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
                return QHostAddress(ntohl(in->sin_addr.s_addr)).toString() + QLatin1Char(':') +
                       QString::number(ntohs(in->sin_port));
            };
            line += QStringLiteral(" [domain %1 type %2 local %3 peer %4]")
                        .arg(domain)
                        .arg(type)
                        .arg(text(local), connected ? text(peer) : QStringLiteral("none"));
        }
        out << line;
    }
    return out.join(QStringLiteral("\n  "));
}

Watchdog::Watchdog(FILE* report) : m_report(report)
{
    m_beat.start(250);
    QObject::connect(&m_beat, &QTimer::timeout, [this] { m_ticks.fetch_add(1); });
    m_thread = std::thread([this] { watch(); });
}

Watchdog::~Watchdog()
{
    m_stop = true;
    m_thread.join();
}

void Watchdog::watch()
{
    long seen = -1;
    qint64 sameFor = 0;
    bool reported = false;
    while (!m_stop) {
        std::this_thread::sleep_for(100ms);
        const long t = m_ticks.load();
        if (t != seen) {
            seen = t;
            sameFor = 0;
            reported = false;
            continue;
        }
        sameFor += 100;
        if (sameFor >= kStallMs && !reported) {
            reported = true;
            m_stalls.fetch_add(1);
            std::fprintf(m_report,
                         "VIOLATION the main thread has not run its event loop for %lld s\n",
                         static_cast<long long>(sameFor / 1000));
            std::fflush(m_report);
            const std::string cmd = "gdb -p " + std::to_string(getpid()) +
                                    " -batch -ex 'thread apply all bt 40' 2>/dev/null | "
                                    "grep -E '^(#|Thread)' >&2";
            if (std::system(cmd.c_str()) != 0)
                std::fprintf(stderr, "(no stacks: gdb failed)\n");
        }
    }
}

} // namespace chaos
