// Upload benchmark. One binary, three roles:
//   bench_upload                       the driver: makes the files, runs the sink and the clients,
//                                      prints the figures (re-runs itself in a private network
//                                      namespace, since the upload port is fixed)
//   bench_upload --sink                a loopback device on 127.0.0.1:5505 that reads and discards
//                                      each body, checking its length, its multipart framing and
//                                      the sha256 of the file part
//   bench_upload --client MODE FILE NAME TYPE
//                                      one upload; MODE is streamed (what the app does), inmemory
//                                      (whole file read, then the body built in memory) or
//                                      qhttpmultipart (Qt's own multipart device through
//                                      QNetworkAccessManager), for comparison
#include "base/Diagnostics.h"
#include "control/CurlHttpClient.h"
#include "toolkit/AlertPresenter.h"
#include "upload/MultipartBody.h"
#include "upload/UploadDataToHost.h"
#include "upload/UploadFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr quint16 kPort = 5505;

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string hex(const unsigned char* bytes, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

class Sha256 {
public:
    Sha256() : m_ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr); }
    ~Sha256() { EVP_MD_CTX_free(m_ctx); }
    void add(const char* data, size_t n) { EVP_DigestUpdate(m_ctx, data, n); }
    std::string hexDigest()
    {
        unsigned char digest[32];
        unsigned int n = 0;
        EVP_DigestFinal_ex(m_ctx, digest, &n);
        return hex(digest, n);
    }

private:
    EVP_MD_CTX* m_ctx;
};

bool writeAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// ---- sink --------------------------------------------------------------------------------------

void serveOne(int fd)
{
    std::vector<char> buffer(1 << 20);
    std::string head;
    std::string rest;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            return;
        head.append(buffer.data(), size_t(n));
        const size_t end = head.find("\r\n\r\n");
        if (end != std::string::npos) {
            rest = head.substr(end + 4);
            head.resize(end);
            break;
        }
    }
    long long contentLength = -1;
    std::string contentType;
    std::string names;
    bool expectContinue = false;
    size_t lineStart = head.find("\r\n");
    while (lineStart != std::string::npos) {
        lineStart += 2;
        const size_t lineEnd = head.find("\r\n", lineStart);
        const std::string line = head.substr(
            lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            names += (names.empty() ? "" : ",") + name;
            if (lower(name) == "content-length")
                contentLength = std::atoll(value.c_str());
            if (lower(name) == "content-type")
                contentType = value;
            if (lower(name) == "expect" && lower(value) == "100-continue")
                expectContinue = true;
        }
        lineStart = lineEnd;
    }
    std::string boundary;
    const size_t b = contentType.find("boundary=");
    if (b != std::string::npos)
        boundary = contentType.substr(b + 9);
    if (expectContinue)
        writeAll(fd, "HTTP/1.1 100 Continue\r\n\r\n", 25);

    // The file part lies between the part headers' blank line and CRLF "--" boundary "--" CRLF.
    const long long suffixLength = (long long)boundary.size() + 8;
    std::string prefix;
    long long prefixLength = -1;
    long long received = 0;
    std::string suffix;
    Sha256 part;
    auto take = [&](const char* data, size_t n) {
        const long long start = received;
        received += (long long)n;
        size_t used = 0;
        if (prefixLength < 0) {
            prefix.append(data, n);
            const size_t end = prefix.find("\r\n\r\n");
            if (end == std::string::npos)
                return;
            prefixLength = (long long)end + 4;
            used = size_t(prefixLength - start);
            prefix.resize(size_t(prefixLength));
        }
        const long long fileEnd = contentLength - suffixLength;
        long long at = start + (long long)used;
        while (used < n) {
            if (at < fileEnd) {
                const size_t piece =
                    size_t(std::min<long long>((long long)(n - used), fileEnd - at));
                part.add(data + used, piece);
                used += piece;
                at += (long long)piece;
            } else {
                suffix.append(data + used, n - used);
                used = n;
            }
        }
    };
    if (!rest.empty())
        take(rest.data(),
             std::min<size_t>(rest.size(), size_t(std::max<long long>(contentLength, 0))));
    while (received < contentLength) {
        const ssize_t n = ::recv(
            fd, buffer.data(),
            size_t(std::min<long long>((long long)buffer.size(), contentLength - received)), 0);
        if (n <= 0)
            break;
        take(buffer.data(), size_t(n));
    }
    const bool suffixOk = suffix == "\r\n--" + boundary + "--\r\n";
    std::printf("RESULT cl=%lld got=%lld suffix=%d part=%s headers=%s prefix=%s\n", contentLength,
                received, int(suffixOk), part.hexDigest().c_str(), names.c_str(),
                hex(reinterpret_cast<const unsigned char*>(prefix.data()), prefix.size()).c_str());
    std::fflush(stdout);
    const char* reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    writeAll(fd, reply, std::strlen(reply));
    ::shutdown(fd, SHUT_WR);
    while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) {
    }
}

int runSink()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
        std::printf("FAILED %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serveOne(fd);
        ::close(fd);
    }
}

// ---- clients -----------------------------------------------------------------------------------

int runClient(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    QCoreApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    const QString name = QString::fromUtf8(argv[4]);
    const QString type = QString::fromUtf8(argv[5]);
    RecordingAlertPresenter alerts;
    AlertPresenter::install(&alerts);
    static std::atomic<bool> succeeded{false};
    setPrintLineSink([](const QString& line) {
        if (line == QLatin1String("Successfully uploaded"))
            succeeded = true;
    });

    const double start = nowMs();
    QNetworkAccessManager manager; // qhttpmultipart only
    CurlHttpClient client;         // the others
    if (mode == QLatin1String("qhttpmultipart")) {
        const QString boundary = makeUploadBoundary();
        auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        multiPart->setBoundary(boundary.toLatin1());
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"my-file\"; filename=\"" +
                                                     quotedParameterSafeText(name) + "\"");
        part.setRawHeader("Content-Type", headerSafeText(type));
        auto* file = new QFile(path, multiPart);
        file->open(QIODevice::ReadOnly);
        part.setBodyDevice(file);
        multiPart->append(part);
        const qint64 length = multipartBodyPrefix("my-file", name, boundary, type).size() +
                              file->size() + multipartBodySuffix(boundary).size();
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:5505/uploadfile")));
        request.setRawHeader("Content-Type",
                             "multipart/form-data; boundary=" + boundary.toLatin1());
        request.setRawHeader("Content-Length", QByteArray::number(length));
        request.setRawHeader("srcfilename", headerSafeText(name));
        request.setRawHeader("filetype", headerSafeText(type));
        QNetworkReply* reply = manager.post(request, multiPart);
        multiPart->setParent(reply);
        QObject::connect(reply, &QNetworkReply::finished, &app, [reply] {
            succeeded = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            QCoreApplication::quit();
        });
    } else {
        UploadDataToHost uploader;
        if (mode == QLatin1String("inmemory")) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return 3;
            uploader.initWithFileType(type, file.readAll(), name, QStringLiteral("127.0.0.1"));
        } else {
            auto opened = UploadFile::open(path);
            if (!std::holds_alternative<std::shared_ptr<UploadFile>>(opened))
                return 3;
            uploader.initWithFileType(type, std::nullopt, name, QStringLiteral("127.0.0.1"));
            uploader.fileSource = std::get<std::shared_ptr<UploadFile>>(opened);
        }
        uploader.httpClient = &client;
        uploader.onEnded = [](const UploadOutcome&) {
            QCoreApplication::quit();
        };
        uploader.upload(&app);
    }
    app.exec();
    const double end = nowMs();
    setPrintLineSink(nullptr);
    std::printf("CLIENT ok=%d transfer_ms=%.1f\n", int(succeeded.load()), end - start);
    return succeeded ? 0 : 1;
}

// ---- driver ------------------------------------------------------------------------------------

struct Run {
    int status = -1;
    double wallMs = 0;
    long maxRssKb = 0; // the process's own peak (VmHWM at its exit), or wait4's figure
    std::string out;
};

// VmHWM of a process that is still there, in KiB; 0 when unknown.
long highWaterKb(pid_t pid)
{
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

// Runs a program with its standard output captured. Its peak memory is read at its exit stop
// (ptrace), while its memory is still its own: wait4's ru_maxrss also holds the high-water mark
// of the process that spawned it (Linux carries the old image's into the new one at exec), which
// made a small process like curl look twice its size.
Run run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    Run result;
    const double start = nowMs();
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    bool traced = true;
    long ownPeakKb = 0;
    int status = 0;
    rusage usage{};
    char chunk[65536];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
            if (n > 0)
                result.out.append(chunk, size_t(n));
        }
        const pid_t waited = ::wait4(pid, &status, WNOHANG, &usage);
        if (waited != pid)
            continue;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (!WIFSTOPPED(status))
            continue;
        int deliver = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            ownPeakKb = highWaterKb(pid);
        } else if (WSTOPSIG(status) == SIGTRAP && traced) {
            // Stopped after the exec: from here on, only the exit matters.
            if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT) != 0)
                traced = false;
        } else {
            deliver = WSTOPSIG(status);
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(long(deliver)));
    }
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0)
        result.out.append(chunk, size_t(n));
    ::close(pipeFds[0]);
    result.wallMs = nowMs() - start;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.maxRssKb = ownPeakKb > 0 ? ownPeakKb : usage.ru_maxrss;
    return result;
}

struct Sink {
    pid_t pid = 0;
    int out = -1;
    std::string pending;

    bool start(const std::string& self)
    {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--sink"), nullptr};
        const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out = pipeFds[0];
        return rc == 0 && line(5000) == "READY";
    }
    // The next line the sink prints, or "" after `timeoutMs`.
    std::string line(int timeoutMs)
    {
        for (;;) {
            const size_t end = pending.find('\n');
            if (end != std::string::npos) {
                std::string l = pending.substr(0, end);
                pending.erase(0, end + 1);
                return l;
            }
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                return {};
            char chunk[4096];
            const ssize_t n = ::read(out, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            pending.append(chunk, size_t(n));
        }
    }
    void stop()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }
};

std::string field(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key + "=");
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size() + 1;
    return line.substr(start, line.find(' ', start) - start);
}

// A file of pseudo-random bytes, and its sha256.
std::string makeFile(const std::string& path, long long size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return {};
    std::vector<quint64> block((1 << 20) / 8);
    quint64 state = 0x9E3779B97F4A7C15ull ^ quint64(size);
    Sha256 sha;
    for (long long written = 0; written < size;) {
        for (auto& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const size_t n = size_t(std::min<long long>((long long)(block.size() * 8), size - written));
        std::fwrite(block.data(), 1, n, f);
        sha.add(reinterpret_cast<const char*>(block.data()), n);
        written += (long long)n;
    }
    std::fclose(f);
    return sha.hexDigest();
}

struct Check {
    bool ok = false;
    std::string why;
};

// What the sink saw must be our body exactly: length, framing, the prefix byte for byte and the
// file's digest.
Check checkResult(const std::string& result, long long fileSize, const std::string& sha,
                  const QString& name, const QString& type, bool ours)
{
    if (result.rfind("RESULT", 0) != 0)
        return {false, "the sink saw no request"};
    const long long cl = std::atoll(field(result, "cl").c_str());
    const long long got = std::atoll(field(result, "got").c_str());
    if (got != cl)
        return {false, "body shorter than Content-Length"};
    if (field(result, "suffix") != "1")
        return {false, "closing delimiter wrong"};
    if (field(result, "part") != sha)
        return {false, "sha256 of the file part differs"};
    if (!ours)
        return {true, {}};
    const QByteArray prefixHex = QByteArray::fromStdString(field(result, "prefix"));
    const QByteArray prefix = QByteArray::fromHex(prefixHex);
    const int b = prefix.indexOf("Boundary-");
    const QString boundary = QString::fromLatin1(prefix.mid(b, 45));
    if (prefix != multipartBodyPrefix("my-file", name, boundary, type))
        return {false, "part headers differ: " + prefix.toStdString()};
    if (cl != prefix.size() + fileSize + multipartBodySuffix(boundary).size())
        return {false, "Content-Length differs"};
    const std::string headers = field(result, "headers");
    const size_t a1 = headers.find("Content-Type"), a2 = headers.find("Content-Length"),
                 a3 = headers.find("srcfilename"), a4 = headers.find("filetype");
    if (!(a1 < a2 && a2 < a3 && a3 < a4 && a4 != std::string::npos))
        return {false, "header order: " + headers};
    return {true, {}};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string g_dir;

int runDriver(const std::string& self)
{
    if (!std::getenv("PELLORA_BENCH_IN_NETNS")) {
        // The upload port is fixed: run where nobody else's 5505 is, and nothing leaves.
        ::setenv("PELLORA_BENCH_IN_NETNS", "1", 1);
        char* argv[] = {const_cast<char*>(PELLORA_IN_NETNS), const_cast<char*>(self.c_str()),
                        nullptr};
        ::execv(PELLORA_IN_NETNS, argv);
        std::fprintf(stderr, "cannot run %s: %s\n", PELLORA_IN_NETNS, std::strerror(errno));
        return 1;
    }
    ::setenv("QT_LOGGING_RULES", "pellora.*=false", 1);
    const bool haveCurl = run({"curl", "--version"}).status == 0;

    char dirTemplate[] = "/tmp/pellora-bench-upload-XXXXXX";
    if (!::mkdtemp(dirTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    g_dir = dirTemplate;
    auto cleanup = [] {
        ::nftw(
            g_dir.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); },
            8, FTW_DEPTH | FTW_PHYS);
    };

    Sink sink;
    if (!sink.start(self)) {
        std::fprintf(stderr, "the sink did not start\n");
        cleanup();
        return 1;
    }

    struct Size {
        const char* label;
        long long bytes;
    };
    const Size sizes[] = {
        {"0 B", 0}, {"1 B", 1}, {"100 B", 100}, {"10 MiB", 10ll << 20}, {"1 GiB", 1ll << 30}};
    const QString type = QStringLiteral("video/mp4");
    int failures = 0;
    std::string bigPath;
    std::string bigSha;

    std::printf("Nothing lost (streamed upload, sha256 of the file part at the sink):\n");
    for (const Size& size : sizes) {
        const std::string fileName = std::string("file-") + std::to_string(size.bytes) + ".mp4";
        const std::string path = g_dir + "/" + fileName;
        const std::string sha = makeFile(path, size.bytes);
        const Run client = run({self, "--client", "streamed", path, fileName, type.toStdString()});
        const Check check = checkResult(sink.line(20000), size.bytes, sha,
                                        QString::fromStdString(fileName), type, true);
        const bool ok = client.status == 0 && check.ok;
        failures += ok ? 0 : 1;
        std::printf("  %-7s %s%s\n", size.label,
                    ok ? "sha256 equal, length and bytes exact" : "FAILED ",
                    ok ? "" : (check.why.empty() ? client.out : check.why).c_str());
        if (size.bytes == (1ll << 30)) {
            bigPath = path;
            bigSha = sha;
        } else {
            ::unlink(path.c_str());
        }
    }

    const QString bigName = QStringLiteral("file-1073741824.mp4");
    std::vector<double> ourTransfer, ourWall, curlTransfer, curlWall;
    long ourRss = 0;
    long curlRss = 0;
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        const Run ours =
            run({self, "--client", "streamed", bigPath, bigName.toStdString(), type.toStdString()});
        const Check check = checkResult(sink.line(60000), 1ll << 30, bigSha, bigName, type, true);
        if (ours.status != 0 || !check.ok) {
            ++failures;
            std::printf("  streamed 1 GiB run %d FAILED %s\n", round + 1, check.why.c_str());
        }
        ourTransfer.push_back(std::atof(field(ours.out, "transfer_ms").c_str()));
        ourWall.push_back(ours.wallMs);
        ourRss = std::max(ourRss, ours.maxRssKb);
        if (!haveCurl)
            continue;
        const Run curl = run(
            {"curl", "-sS", "--noproxy", "*", "-o", "/dev/null", "-w", "%{http_code} %{time_total}",
             "-H", "srcfilename: " + bigName.toStdString(), "-H", "filetype: " + type.toStdString(),
             "-F", "my-file=@" + bigPath + ";type=" + type.toStdString(),
             "http://127.0.0.1:5505/uploadfile"});
        const Check curlCheck =
            checkResult(sink.line(60000), 1ll << 30, bigSha, bigName, type, false);
        if (curl.status != 0 || curl.out.rfind("200 ", 0) != 0 || !curlCheck.ok) {
            ++failures;
            std::printf("  curl run %d FAILED %s %s\n", round + 1, curl.out.c_str(),
                        curlCheck.why.c_str());
        }
        curlTransfer.push_back(std::atof(curl.out.substr(4).c_str()) * 1000);
        curlWall.push_back(curl.wallMs);
        curlRss = std::max(curlRss, curl.maxRssKb);
    }

    const Run inMemory =
        run({self, "--client", "inmemory", bigPath, bigName.toStdString(), type.toStdString()});
    const Check inMemoryCheck =
        checkResult(sink.line(60000), 1ll << 30, bigSha, bigName, type, true);
    const Run multiPart = run(
        {self, "--client", "qhttpmultipart", bigPath, bigName.toStdString(), type.toStdString()});
    const Check multiPartCheck =
        checkResult(sink.line(60000), 1ll << 30, bigSha, bigName, type, true);
    failures += (inMemory.status == 0 && inMemoryCheck.ok) ? 0 : 1;

    const double mib = 1024.0;
    std::printf("\n1 GiB upload to the loopback sink, median of %d runs:\n", rounds);
    std::printf("  streamed (ours)       transfer %8.1f ms  process %8.1f ms  peak RSS %7.1f MiB\n",
                median(ourTransfer), median(ourWall), ourRss / mib);
    if (haveCurl) {
        std::printf(
            "  curl -F               transfer %8.1f ms  process %8.1f ms  peak RSS %7.1f MiB\n",
            median(curlTransfer), median(curlWall), curlRss / mib);
    }
    std::printf("  in memory (1 run)     transfer %8.1f ms  process %8.1f ms  peak RSS %7.1f MiB\n",
                std::atof(field(inMemory.out, "transfer_ms").c_str()), inMemory.wallMs,
                inMemory.maxRssKb / mib);
    std::printf("  QHttpMultiPart (1)    transfer %8.1f ms  process %8.1f ms  peak RSS %7.1f MiB  "
                "bytes %s\n",
                std::atof(field(multiPart.out, "transfer_ms").c_str()), multiPart.wallMs,
                multiPart.maxRssKb / mib,
                multiPartCheck.ok ? "exact" : ("DIFFER: " + multiPartCheck.why).c_str());
    if (haveCurl) {
        const double ratio = median(ourTransfer) / median(curlTransfer);
        const double wallRatio = median(ourWall) / median(curlWall);
        std::printf("\n  wall ratio ours/curl: %.3f transfer, %.3f whole process (goal <= 1.1)\n",
                    ratio, wallRatio);
    } else {
        std::printf("\n  curl not installed: no ratio\n");
    }
    std::printf("  our peak RSS: %.1f MiB (goal <= 64 MiB); in-memory design: %.1f MiB\n",
                ourRss / mib, inMemory.maxRssKb / mib);
    std::printf("%s\n", failures == 0 ? "all checks passed" : "SOME CHECKS FAILED");

    sink.stop();
    cleanup();
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--sink") == 0)
        return runSink();
    if (argc > 1 && std::strcmp(argv[1], "--client") == 0)
        return runClient(argc, argv);
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    self[n] = 0;
    return runDriver(self);
}
