// How fast the device emulator takes an upload, against a plain socket receiver in the same run.
// One sender writes the same 1 GiB multipart upload from memory over loopback, first to the
// emulator (its upload folder in /dev/shm, so the disk does not count) and then to a receiver that
// only reads the bytes and hashes them with SHA-256, the least a device that reports the sha256
// must do. Each is run RUNS times (default 3); the table gives the best and the worst, and the
// emulator's best as a share of the receiver's.
//
// Usage: bench_emulator_upload [MiB]        (loopback only; ports 47000 to 47003)
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kControlPort = 47000;
constexpr int kUploadPort = 47001;
constexpr int kTouchPort = 47002;
constexpr int kReferencePort = 47003;
const std::string kBoundary = "Boundary-0F4E2A7C-5B3D-4C1E-9A8F-6D2B1E0C7A55";

double seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string hex(const unsigned char* p, unsigned n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// The file: a 1 MiB block of pseudo-random bytes, repeated.
struct Payload {
    std::vector<char> block = std::vector<char>(1 << 20);
    long long size;
    std::string sha;

    explicit Payload(long long bytes) : size(bytes)
    {
        unsigned x = 12345;
        for (char& c : block) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 16);
        }
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
        for (long long done = 0; done < size;) {
            const long long n = std::min<long long>(block.size(), size - done);
            EVP_DigestUpdate(ctx, block.data(), size_t(n));
            done += n;
        }
        unsigned char md[32];
        unsigned len = 0;
        EVP_DigestFinal_ex(ctx, md, &len);
        EVP_MD_CTX_free(ctx);
        sha = hex(md, len);
    }
};

bool sendAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// One upload as the app sends it; returns the seconds from connect to the whole answer, or -1.
double upload(int port, const Payload& payload, const std::string& name)
{
    const std::string head = "--" + kBoundary +
                             "\r\nContent-Disposition: form-data; name=\"my-file\"; filename=\"" +
                             name + "\"\r\nContent-Type: video/mov\r\n\r\n";
    const std::string tail = "\r\n--" + kBoundary + "--\r\n";
    const long long length = (long long)head.size() + payload.size + (long long)tail.size();
    const std::string request =
        "POST /uploadfile HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; "
        "boundary=" +
        kBoundary + "\r\nContent-Length: " + std::to_string(length) + "\r\nsrcfilename: " + name +
        "\r\nfiletype: video/mov\r\nConnection: close\r\n\r\n";

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const double start = seconds();
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    bool ok = sendAll(fd, request.data(), request.size()) && sendAll(fd, head.data(), head.size());
    for (long long done = 0; ok && done < payload.size;) {
        const long long n = std::min<long long>(payload.block.size(), payload.size - done);
        ok = sendAll(fd, payload.block.data(), size_t(n));
        done += n;
    }
    ok = ok && sendAll(fd, tail.data(), tail.size());
    std::string answer;
    char buf[4096];
    ssize_t r;
    while (ok && (r = ::recv(fd, buf, sizeof buf, 0)) > 0)
        answer.append(buf, size_t(r));
    const double took = seconds() - start;
    ::close(fd);
    if (answer.rfind("HTTP/1.1 200", 0) != 0) {
        std::fprintf(stderr, "answer: %s\n", answer.substr(0, 200).c_str());
        return -1;
    }
    return took;
}

// The reference: accepts one connection, reads until the request's length is in, hashing the
// bytes after the head, then answers 200.
void referenceReceiver(int listener)
{
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0)
        return;
    std::vector<char> buf(256 << 10);
    std::string head;
    long long remaining = -1;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    ssize_t r;
    while (remaining != 0 && (r = ::recv(fd, buf.data(), buf.size(), 0)) > 0) {
        size_t from = 0;
        if (remaining < 0) {
            head.append(buf.data(), size_t(r));
            const size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            const size_t at = head.find("Content-Length: ");
            remaining = std::atoll(head.c_str() + at + 16);
            from = size_t(r) - (head.size() - end - 4);
        }
        EVP_DigestUpdate(ctx, buf.data() + from, size_t(r) - from);
        remaining -= (long long)(size_t(r) - from);
    }
    unsigned char md[32];
    unsigned len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    EVP_MD_CTX_free(ctx);
    const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK";
    sendAll(fd, answer, sizeof answer - 1);
    ::close(fd);
}

int listenOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        std::perror("reference receiver");
        std::exit(1);
    }
    return fd;
}

// The sha256 of the last upload in the emulator's events file.
std::string lastUploadSha(const std::string& events)
{
    std::ifstream in(events);
    std::string line, sha;
    while (std::getline(in, line)) {
        if (line.find("\"event\":\"upload\"") == std::string::npos)
            continue;
        const size_t at = line.find("\"sha256\":\"");
        if (at != std::string::npos)
            sha = line.substr(at + 10, 64);
    }
    return sha;
}

struct Figures {
    double best = 1e9, worst = 0;
    void add(double s)
    {
        best = std::min(best, s);
        worst = std::max(worst, s);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const long long mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int runs = std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 3;
    const Payload payload(mib << 20);

    char dirTemplate[] = "/dev/shm/pellora-bench-emulator-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    const std::string uploads = dir + "/uploads";
    const std::string events = dir + "/events.jsonl";
    const std::string ports[] = {std::to_string(kControlPort), std::to_string(kUploadPort),
                                 std::to_string(kTouchPort)};
    std::vector<std::string> args = {PELLORA_EMULATOR_PATH,
                                     "--address",
                                     "127.0.0.1",
                                     "--no-announce",
                                     "--quiet",
                                     "--control-port",
                                     ports[0],
                                     "--upload-port",
                                     ports[1],
                                     "--touch-port",
                                     ports[2],
                                     "--upload-dir",
                                     uploads,
                                     "--events-file",
                                     events};
    std::vector<char*> argvs;
    for (std::string& a : args)
        argvs.push_back(a.data());
    argvs.push_back(nullptr);
    pid_t emulator = 0;
    if (posix_spawn(&emulator, argvs[0], nullptr, nullptr, argvs.data(), environ) != 0) {
        std::perror("posix_spawn");
        return 1;
    }
    // Ready once its events file says so.
    for (int i = 0; i < 200 && lastUploadSha(events).empty(); ++i) {
        std::ifstream in(events);
        std::string first;
        if (std::getline(in, first) && first.find("started") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    Figures device, reference;
    int status = 0;
    for (int run = 0; run < runs; ++run) {
        const std::string name = "bench-" + std::to_string(run) + ".mov";
        const double t = upload(kUploadPort, payload, name);
        const std::string sha = lastUploadSha(events);
        if (t < 0 || sha != payload.sha) {
            std::fprintf(stderr, "emulator upload %d failed (sha256 %s, want %s)\n", run,
                         sha.c_str(), payload.sha.c_str());
            status = 1;
        } else {
            device.add(t);
        }
        std::remove((uploads + "/" + name).c_str());

        const int listener = listenOn(kReferencePort);
        std::thread receiver(referenceReceiver, listener);
        const double r = upload(kReferencePort, payload, name);
        receiver.join();
        ::close(listener);
        if (r < 0)
            status = 1;
        else
            reference.add(r);
    }
    ::kill(emulator, SIGTERM);
    ::waitpid(emulator, nullptr, 0);
    std::string rm = "rm -rf '" + dir + "'";
    if (std::system(rm.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir.c_str());

    const double gib = double(payload.size) / double(1 << 30);
    std::printf("%lld MiB upload over loopback, %d runs each\n", mib, runs);
    std::printf("%-34s %9s %9s %10s\n", "receiver", "best s", "worst s", "best GiB/s");
    std::printf("%-34s %9.3f %9.3f %10.2f\n", "device emulator (into /dev/shm)", device.best,
                device.worst, gib / device.best);
    std::printf("%-34s %9.3f %9.3f %10.2f\n", "plain socket receiver + sha256", reference.best,
                reference.worst, gib / reference.best);
    std::printf("emulator / reference throughput: %.2f\n", reference.best / device.best);
    return status;
}
