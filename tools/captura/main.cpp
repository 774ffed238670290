// zorva-captura: a label printer on loopback for tests and the demo. It listens like a network label
// printer (raw TCP, usually port 9100) and keeps each connection's bytes as one job.
//
//   zorva-captura [--port N] [--dir DIR | --stdout] [--mode normal|refuse|stall|drop|limit] [--drop-after BYTES]
//                 [--status ok|paper-out|paused|head-open|ribbon-out|silent] [--delay MS] [--jobs N]
//                 [--port-file FILE] [--anuncia]
//
//   --port 0 (default) takes a free port; the port is printed as "listening on 127.0.0.1:PORT" and written
//   to --port-file when given. --dir stores job-0001.prn, job-0002.prn, ...; --stdout prints each job.
//   A job is printed when its connection ends cleanly: the sender closes its side, the job is stored, then
//   the printer closes its own side (so a sender that saw the clean close finds the job stored). --delay
//   makes a slow printer: each job takes that long to print before the printer closes its side.
//   Host status: a connection that starts with ~HS gets the three status strings of a ZPL printer (the
//   flags of --status; "silent" answers nothing) and the request is not part of the job; a connection that
//   brought nothing else is no job.
//   Fault modes: refuse (accepts and resets at once), stall (accepts and never reads), drop (reads
//   --drop-after bytes, or the whole job when it is shorter, then resets: a dropped job is not printed; its
//   bytes are kept as job-NNNN.drop), limit (a printer short of memory: a job of --drop-after bytes or more is
//   dropped as in drop mode, shorter ones are printed). --jobs N ends after N connections. Jobs already in --dir are kept:
//   numbering goes on after the highest. --anuncia prints "job N BYTES MICROSECONDS" when a job was printed
//   and "drop N BYTES MICROSECONDS" when one was dropped (the system's monotonic clock, which every process
//   on the machine shares).
//   Standard input takes commands, one a line, that change the printer while it runs: "mode normal",
//   "mode refuse", "mode stall", "mode drop [BYTES]", "mode limit [BYTES]", "status <flag>", "delay <MS>"; each is acknowledged on
//   standard output ("ok mode stall"). Stalled connections are reset when the mode changes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class Mode { Normal, Refuse, Stall, Drop, Limit };
enum class Status { Ok, PaperOut, Paused, HeadOpen, RibbonOut, Silent };

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "zorva-captura: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void reset(int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

bool parseMode(const std::string& m, Mode& mode) {
    if (m == "normal")
        mode = Mode::Normal;
    else if (m == "refuse")
        mode = Mode::Refuse;
    else if (m == "stall")
        mode = Mode::Stall;
    else if (m == "drop")
        mode = Mode::Drop;
    else if (m == "limit")
        mode = Mode::Limit;
    else
        return false;
    return true;
}

bool parseStatus(const std::string& s, Status& status) {
    if (s == "ok")
        status = Status::Ok;
    else if (s == "paper-out")
        status = Status::PaperOut;
    else if (s == "paused")
        status = Status::Paused;
    else if (s == "head-open")
        status = Status::HeadOpen;
    else if (s == "ribbon-out")
        status = Status::RibbonOut;
    else if (s == "silent")
        status = Status::Silent;
    else
        return false;
    return true;
}

// The three ~HS strings of a ZPL printer: STX fields ETX CR LF each.
std::string statusAnswer(Status s) {
    const int paper = s == Status::PaperOut, pause = s == Status::Paused;
    const int head = s == Status::HeadOpen, ribbon = s == Status::RibbonOut;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "\x02"
                  "030,%d,%d,1218,000,0,0,0,000,0,0,0\x03\r\n"
                  "\x02"
                  "001,0,%d,%d,1,2,4,0,00000000,1,000\x03\r\n"
                  "\x02"
                  "1234,0\x03\r\n",
                  paper, pause, head, ribbon);
    return buf;
}

void writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

long long nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Printer {
    std::string dir;
    bool toStdout = false;
    bool anuncia = false;
    Mode mode = Mode::Normal;
    Status status = Status::Ok;
    long dropAfter = 1024;
    long delayMs = 0;
    long numero = 0;
    std::vector<int> stalled;

    void store(const std::string& job, const char* ext) {
        if (dir.empty()) return;
        char name[64];
        std::snprintf(name, sizeof name, "/job-%04ld.%s", numero, ext);
        const std::string path = dir + name;
        const std::string tmp = path + ".tmp";
        FILE* f = std::fopen(tmp.c_str(), "wb");
        if (!f) fail("job file");
        std::fwrite(job.data(), 1, job.size(), f);
        std::fclose(f);
        std::rename(tmp.c_str(), path.c_str());  // a job file appears whole
    }

    void announce(const char* what, const std::string& job) {
        if (toStdout && std::strcmp(what, "job") == 0) {
            std::fwrite(job.data(), 1, job.size(), stdout);
            std::fflush(stdout);
        } else if (anuncia) {
            std::printf("%s %ld %zu %lld\n", what, numero, job.size(), nowUs());
            std::fflush(stdout);
        }
    }

    // One connection of a printer that reads (normal and drop modes).
    void serve(int c) {
        std::string job;
        bool asked = false;  // the ~HS at the start was handled
        bool ended = false;  // the sender closed its side
        char buf[65536];
        for (;;) {
            pollfd p{c, POLLIN, 0};
            const int r = poll(&p, 1, 60000);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;  // a sender silent for a minute is let go
            const ssize_t n = read(c, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) {
                ended = true;
                break;
            }
            job.append(buf, static_cast<size_t>(n));
            if (!asked && job.size() >= 3) {
                asked = true;
                if (job.compare(0, 3, "~HS") == 0) {
                    job.erase(0, 3);
                    if (status != Status::Silent) writeAll(c, statusAnswer(status));
                }
            }
            if ((mode == Mode::Drop || mode == Mode::Limit) && static_cast<long>(job.size()) >= dropAfter) break;
        }
        if (ended && job.empty() && mode != Mode::Drop) {
            close(c);  // a status request alone, or nothing at all: no job
            return;
        }
        ++numero;
        if (mode == Mode::Drop || !ended || (mode == Mode::Limit && static_cast<long>(job.size()) >= dropAfter)) {
            // The connection did not end cleanly: nothing is printed.
            reset(c);
            store(job, "drop");
            announce("drop", job);
            return;
        }
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        store(job, "prn");
        announce("job", job);
        close(c);
    }

    void releaseStalled() {
        for (int fd : stalled) reset(fd);
        stalled.clear();
    }

    void command(const std::string& line) {
        char a[32] = {}, b[32] = {};
        long n = -1;
        const int k = std::sscanf(line.c_str(), "%31s %31s %ld", a, b, &n);
        if (k >= 2 && std::strcmp(a, "mode") == 0) {
            Mode m;
            if (parseMode(b, m)) {
                if (mode == Mode::Stall && m != Mode::Stall) releaseStalled();
                mode = m;
                if (k == 3 && n > 0) dropAfter = n;
                std::printf("ok mode %s\n", b);
                std::fflush(stdout);
                return;
            }
        } else if (k >= 2 && std::strcmp(a, "delay") == 0) {
            delayMs = std::atol(b);
            std::printf("ok delay %s\n", b);
            std::fflush(stdout);
            return;
        } else if (k >= 2 && std::strcmp(a, "status") == 0) {
            Status s;
            if (parseStatus(b, s)) {
                status = s;
                std::printf("ok status %s\n", b);
                std::fflush(stdout);
                return;
            }
        }
        std::fprintf(stderr, "zorva-captura: unknown command: %s\n", line.c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string portFile;
    Printer pr;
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
        if (a == "--port")
            port = std::atoi(next().c_str());
        else if (a == "--dir")
            pr.dir = next();
        else if (a == "--stdout")
            pr.toStdout = true;
        else if (a == "--anuncia")
            pr.anuncia = true;
        else if (a == "--delay")
            pr.delayMs = std::atol(next().c_str());
        else if (a == "--drop-after")
            pr.dropAfter = std::atol(next().c_str());
        else if (a == "--jobs")
            jobs = std::atol(next().c_str());
        else if (a == "--port-file")
            portFile = next();
        else if (a == "--mode") {
            const std::string m = next();
            if (!parseMode(m, pr.mode)) {
                std::fprintf(stderr, "zorva-captura: unknown mode %s\n", m.c_str());
                return 2;
            }
        } else if (a == "--status") {
            const std::string s = next();
            if (!parseStatus(s, pr.status)) {
                std::fprintf(stderr, "zorva-captura: unknown status %s\n", s.c_str());
                return 2;
            }
        } else {
            std::fprintf(
                stderr,
                "usage: zorva-captura [--port N] [--dir DIR | --stdout] [--mode normal|refuse|stall|drop|limit]"
                " [--drop-after BYTES] [--status ok|paper-out|paused|head-open|ribbon-out|silent]"
                " [--jobs N] [--port-file FILE] [--anuncia]\n");
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    const int srv = socket(AF_INET, SOCK_STREAM, 0);
    if (srv < 0) fail("socket");
    int on = 1;
    setsockopt(srv, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A small receive window, so a sender that keeps writing to a stalled printer soon has to wait.
    int small = 4096;
    if (pr.mode == Mode::Stall) setsockopt(srv, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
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
    if (!pr.dir.empty())
        if (DIR* d = opendir(pr.dir.c_str())) {
            while (const dirent* e = readdir(d)) {
                long n = 0;
                char ext[8] = {};
                if (std::sscanf(e->d_name, "job-%ld.%7s", &n, ext) == 2 &&
                    (std::string(ext) == "prn" || std::string(ext) == "drop") && n > pr.numero)
                    pr.numero = n;
            }
            closedir(d);
        }
    bool comandos = true;  // standard input still open
    std::string pendente;
    while (jobs < 0 || done < jobs) {
        pollfd p[2] = {{srv, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const int r = poll(p, comandos ? 2 : 1, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            fail("poll");
        }
        if (comandos && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[512];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                comandos = false;
            } else {
                pendente.append(buf, static_cast<size_t>(n));
                for (size_t nl; (nl = pendente.find('\n')) != std::string::npos;) {
                    const std::string linha = pendente.substr(0, nl);
                    pendente.erase(0, nl + 1);
                    if (!linha.empty()) pr.command(linha);
                }
            }
        }
        if (!(p[0].revents & POLLIN)) continue;
        const int c = accept(srv, nullptr, nullptr);
        if (c < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            fail("accept");
        }
        ++done;
        switch (pr.mode) {
            case Mode::Refuse:
                reset(c);
                break;
            case Mode::Stall:
                // Never read; the connection stays open until the mode changes or the program ends.
                setsockopt(c, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
                pr.stalled.push_back(c);
                break;
            case Mode::Normal:
            case Mode::Drop:
            case Mode::Limit:
                pr.serve(c);
                break;
        }
    }
    if (pr.mode == Mode::Stall) pause();
    close(srv);
    return 0;
}
