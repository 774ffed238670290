// zorva-captura: a label printer on loopback for tests and the demo. It listens like a network label
// printer (raw TCP, usually port 9100) and keeps each connection's bytes as one job.
//
//   zorva-captura [--port N] [--dir DIR | --stdout] [--mode normal|refuse|stall|drop] [--drop-after BYTES]
//                 [--jobs N] [--port-file FILE] [--anuncia]
//
//   --port 0 (default) takes a free port; the port is printed as "listening on 127.0.0.1:PORT" and written
//   to --port-file when given. --dir stores job-0001.prn, job-0002.prn, ...; --stdout prints each job.
//   Fault modes: refuse (accepts and resets at once), stall (accepts and never reads), drop (reads
//   --drop-after bytes, then resets). --jobs N ends after N jobs. Jobs already in --dir are kept: numbering
//   goes on after the highest. --anuncia prints "job N BYTES MICROSECONDS" when a job has arrived whole (the
//   system's monotonic clock, which every process on the machine shares).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class Mode { Normal, Refuse, Stall, Drop };

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "zorva-captura: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void reset(int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string dir, portFile;
    bool toStdout = false;
    bool anuncia = false;
    Mode mode = Mode::Normal;
    long dropAfter = 1024;
    long jobs = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zorva-captura: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--port") port = std::atoi(next().c_str());
        else if (a == "--dir") dir = next();
        else if (a == "--stdout") toStdout = true;
        else if (a == "--anuncia") anuncia = true;
        else if (a == "--drop-after") dropAfter = std::atol(next().c_str());
        else if (a == "--jobs") jobs = std::atol(next().c_str());
        else if (a == "--port-file") portFile = next();
        else if (a == "--mode") {
            const std::string m = next();
            if (m == "normal") mode = Mode::Normal;
            else if (m == "refuse") mode = Mode::Refuse;
            else if (m == "stall") mode = Mode::Stall;
            else if (m == "drop") mode = Mode::Drop;
            else {
                std::fprintf(stderr, "zorva-captura: unknown mode %s\n", m.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: zorva-captura [--port N] [--dir DIR | --stdout] [--mode normal|refuse|stall|drop]"
                                 " [--drop-after BYTES] [--jobs N] [--port-file FILE] [--anuncia]\n");
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    const int srv = socket(AF_INET, SOCK_STREAM, 0);
    if (srv < 0) fail("socket");
    int on = 1;
    setsockopt(srv, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (mode == Mode::Stall) {
        // A small receive window, so a sender that keeps writing soon has to wait.
        int small = 4096;
        setsockopt(srv, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(srv, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) fail("bind");
    if (listen(srv, SOMAXCONN) < 0) fail("listen");
    socklen_t len = sizeof addr;
    getsockname(srv, reinterpret_cast<sockaddr*>(&addr), &len);
    const int actual = ntohs(addr.sin_port);
    std::printf("listening on 127.0.0.1:%d\n", actual);
    std::fflush(stdout);
    if (!portFile.empty()) {
        FILE* f = std::fopen(portFile.c_str(), "w");
        if (!f) fail("port file");
        std::fprintf(f, "%d\n", actual);
        std::fclose(f);
    }
    long done = 0;
    // Numbering goes on after the jobs a previous run left in the folder.
    long numero = 0;
    if (!dir.empty())
        if (DIR* d = opendir(dir.c_str())) {
            while (const dirent* e = readdir(d)) {
                long n = 0;
                char resto[8] = {};
                if (std::sscanf(e->d_name, "job-%ld.pr%7s", &n, resto) == 2 && std::string(resto) == "n" && n > numero)
                    numero = n;
            }
            closedir(d);
        }
    std::vector<int> stalled;
    while (jobs < 0 || done < jobs) {
        const int c = accept(srv, nullptr, nullptr);
        if (c < 0) {
            if (errno == EINTR) continue;
            fail("accept");
        }
        if (mode == Mode::Refuse) {
            reset(c);
            ++done;
            continue;
        }
        if (mode == Mode::Stall) {
            stalled.push_back(c);  // never read; the connection stays open until the program ends
            ++done;
            continue;
        }
        std::string job;
        char buf[65536];
        for (;;) {
            const ssize_t n = read(c, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            job.append(buf, static_cast<size_t>(n));
            if (mode == Mode::Drop && static_cast<long>(job.size()) >= dropAfter) break;
        }
        if (mode == Mode::Drop) {
            reset(c);
        } else {
            close(c);
        }
        ++done;
        ++numero;
        const auto chegou = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        if (!dir.empty()) {
            char name[64];
            std::snprintf(name, sizeof name, "/job-%04ld.prn", numero);
            const std::string path = dir + name;
            const std::string tmp = path + ".tmp";
            FILE* f = std::fopen(tmp.c_str(), "wb");
            if (!f) fail("job file");
            std::fwrite(job.data(), 1, job.size(), f);
            std::fclose(f);
            std::rename(tmp.c_str(), path.c_str());  // a job file appears whole
        }
        if (toStdout) {
            std::fwrite(job.data(), 1, job.size(), stdout);
            std::fflush(stdout);
        } else if (anuncia) {
            std::printf("job %ld %zu %lld\n", numero, job.size(), static_cast<long long>(chegou));
            std::fflush(stdout);
        }
    }
    if (mode == Mode::Stall) pause();
    close(srv);
    return 0;
}
