// zorva-balanca: a scale for tests and the demo. It plays a weighing script on a pseudo-terminal (the
// station opens it as a serial port) or on a TCP port (a network scale), in the generic configurable frame
// or in the Toledo, Lider, LibraTek or Digitron frames.
//
//   zorva-balanca [--pty [--link PATH] | --tcp PORT [--host ADDR]] [--port-file FILE]
//                 [--protocolo generico|toledo|lider|libratek|digitron]
//                 [--inicio N] [--fim N] [--estavel C] [--oscilando C] [--digitos N] [--decimais N]
//                 [--intervalo MS] [--comando N]
//                 [--sequencia SCRIPT | --arquivo-sequencia FILE | --peso KG] [--uma-vez] [--comandos]
//                 [--verbose]
//
//   --pty (default) prints "pty /dev/pts/N"; --link makes PATH a symbolic link to it (map a COMn port of the
//   station to PATH). --tcp 0 takes a free port and prints "listening on ADDR:PORT". --port-file receives the
//   pty path or the TCP port. A frame goes out every --intervalo ms (default 100) while a station is
//   connected; with --comando N the scale is polled: one frame per received byte N, nothing otherwise.
//   Scripts: steps separated by commas, "estavel:KG:N", "oscilando:KG:N", "estabilizando:KG:N",
//   "vazia:N", "lixo:N", "truncado:KG:N" (half a frame), "resto:KG:N" (the other half), "rajada:KG:N" (N
//   frames in one write, the last a stable KG), "silencio:MS", "cai:MS" (the line drops for MS ms: the TCP
//   connection is closed and no connection is taken meanwhile; on a pseudo-terminal it is closed and a new
//   one is opened after MS ms, behind the same --link, its path printed again as "pty PATH") and "para"
//   (nothing more is sent; "truncado:12.34:1,para" stops in the middle of a frame). Scripts repeat unless
//   --uma-vez (the program then ends after the last step). --peso KG plays a constant stable weight. With
//   --comandos every line read on standard input is a script that takes over at once and plays once, its
//   last frame then repeated unless it ended with "para" (a driver puts boxes on the scale:
//   "vazia:3,estabilizando:12.34:4,estavel:12.34:1"); each accepted line is answered "ok" on standard
//   output, a wrong one "erro: ..." (the running script goes on). Negative weights keep their sign in every
//   frame ("estavel:-0.5:5": the box taken off, the scale below its zero); a weight the chosen frame
//   cannot carry (e.g. above 999.999 or below -99.999 kg for LibraTek) is refused when the options or the
//   script are read.
//
//   Station settings that read the generic frame (STX status sign digits CR): start 2, end 13, stability
//   character at 2, weight at 4 with --digitos characters and --decimais decimals (one position less each
//   on a network scale, whose frames reach the processor without the start character).

#include "Quadros.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

using namespace simbalanca;

namespace {

volatile std::sig_atomic_t parar = 0;

void aoSinal(int) {
    parar = 1;
}

[[noreturn]] void falha(const char* oque) {
    std::fprintf(stderr, "zorva-balanca: %s: %s\n", oque, std::strerror(errno));
    std::exit(1);
}

[[noreturn]] void uso(const std::string& motivo) {
    std::fprintf(stderr, "zorva-balanca: %s (see the comment at the top of tools/balanca/main.cpp)\n",
                 motivo.c_str());
    std::exit(2);
}

void escreverArquivo(const std::string& caminho, const std::string& texto) {
    if (caminho.empty()) return;
    std::ofstream f(caminho + ".tmp");
    f << texto << '\n';
    f.close();
    if (std::rename((caminho + ".tmp").c_str(), caminho.c_str()) != 0) falha("port file");
}

std::string visivel(const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            r += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "<%02X>", c);
            r += b;
        }
    }
    return r;
}

// Sends everything or gives up on the frame (a station that stopped reading loses frames, as on a wire).
bool enviar(int fd, const std::string& s, bool socket) {
    std::size_t feito = 0;
    while (feito < s.size()) {
        const ssize_t n = socket ? send(fd, s.data() + feito, s.size() - feito, MSG_NOSIGNAL)
                                 : write(fd, s.data() + feito, s.size() - feito);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

struct Opcoes {
    bool tcp = false;
    int porta = 0;
    std::string host = "127.0.0.1";
    std::string link, portFile;
    Formato formato;
    int intervalo = 100;
    int comando = -1;
    bool umaVez = false;
    bool comandos = false;
    bool verbose = false;
    std::string sequencia = "vazia:10,estabilizando:12.340:8,estavel:12.340:20,oscilando:12.340:5,vazia:10";
};

// What serving a peer came to.
enum class Fim {
    Acabou,  // the script ended or a signal came: the program ends
    Saiu,    // the peer left: wait for the next
    Cai      // the script drops the line for a while
};

class Sessao {
public:
    Sessao(const Opcoes& o, Reprodutor& r) : o_(o), r_(&r) {
        if (o_.comandos) fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    }

    // How long the line stays down after a "cai" step (ms).
    int quedaMs() const { return quedaMs_; }

    // Scripts on standard input (--comandos), read without waiting.
    void lerComandos() {
        if (!o_.comandos) return;
        char buf[1024];
        for (;;) {
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) break;
            entrada_.append(buf, static_cast<std::size_t>(n));
        }
        for (std::size_t fim; (fim = entrada_.find('\n')) != std::string::npos;) {
            std::string linha = entrada_.substr(0, fim);
            entrada_.erase(0, fim + 1);
            while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' ')) linha.pop_back();
            if (linha.empty()) continue;
            std::string erro;
            auto passos = lerSequencia(linha, o_.formato, erro);
            if (!passos) {
                std::printf("erro: %s\n", erro.c_str());
            } else {
                comandado_.emplace(o_.formato, std::move(*passos), false);
                r_ = &*comandado_;
                parado_ = false;
                ultimo_.clear();
                std::printf("ok\n");
            }
            std::fflush(stdout);
        }
        if (entrada_.size() > 65536) entrada_.clear();
    }

    // Serves one connected peer until it leaves, the script ends or drops the line, or a signal arrives.
    Fim servir(int fd, bool socket) {
        auto prox = std::chrono::steady_clock::now();
        for (;;) {
            if (parar) return Fim::Acabou;
            int espera = -1;
            if (o_.comando < 0) {
                const auto agora = std::chrono::steady_clock::now();
                if (agora >= prox) {
                    int pausa = o_.intervalo;
                    const auto r = passo(fd, socket, pausa);
                    if (r) return *r;
                    prox = agora + std::chrono::milliseconds(pausa);
                }
                espera = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              prox - std::chrono::steady_clock::now())
                                              .count());
                if (espera < 0) espera = 0;
            } else {
                espera = 200;  // wake up now and then to notice a signal
            }
            pollfd p{fd, POLLIN, 0};
            const int n = poll(&p, 1, espera);
            if (n < 0) {
                if (errno == EINTR) continue;
                falha("poll");
            }
            if (n == 0) continue;
            if (p.revents & (POLLHUP | POLLERR)) return Fim::Saiu;  // the station closed the port
            if (p.revents & POLLIN) {
                char buf[256];
                const ssize_t lidos = read(fd, buf, sizeof buf);
                if (lidos == 0 && socket) return Fim::Saiu;
                if (lidos < 0) {
                    if (errno == EAGAIN || errno == EINTR) continue;
                    return Fim::Saiu;  // EIO on a pseudo-terminal: the station closed it
                }
                for (ssize_t i = 0; i < lidos; ++i)
                    if (o_.comando >= 0 && static_cast<unsigned char>(buf[i]) == o_.comando) {
                        int pausa = 0;
                        if (const auto r = passo(fd, socket, pausa)) return *r;
                    }
            }
        }
    }

private:
    // Plays the next step: sends a frame (or a burst), keeps quiet, or ends. pausa: the time until the next
    // step (a "silencio" step lengthens it). Nothing while serving goes on.
    std::optional<Fim> passo(int fd, bool socket, int& pausa) {
        lerComandos();
        if (parado_) return std::nullopt;
        auto e = r_->evento();
        // Driven by commands, the last frame of a script stays on the line until the next command.
        if (!e && o_.comandos && !ultimo_.empty()) e = Evento{Acao::Envia, ultimo_, 0};
        if (!e) return o_.comandos ? std::nullopt : std::optional<Fim>(Fim::Acabou);
        switch (e->acao) {
            case Acao::Envia:
                ultimo_ = e->dados;
                if (o_.verbose) std::fprintf(stderr, "%s\n", visivel(e->dados).c_str());
                enviar(fd, e->dados, socket);
                return std::nullopt;
            case Acao::Silencio:
                if (o_.verbose) std::fprintf(stderr, "(silence %d ms)\n", e->ms);
                pausa = e->ms;
                return std::nullopt;
            case Acao::Cai:
                if (o_.verbose) std::fprintf(stderr, "(line drops for %d ms)\n", e->ms);
                quedaMs_ = e->ms;
                return Fim::Cai;
            case Acao::Para:
                if (o_.verbose) std::fprintf(stderr, "(stopped)\n");
                parado_ = true;
                ultimo_.clear();
                return std::nullopt;
        }
        return std::nullopt;
    }

    const Opcoes& o_;
    Reprodutor* r_;
    std::optional<Reprodutor> comandado_;
    std::string ultimo_, entrada_;
    bool parado_ = false;
    int quedaMs_ = 0;
};

// Waits ms milliseconds, reading commands meanwhile; false when a signal came.
bool aguardar(Sessao& s, int ms) {
    const auto ate = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < ate) {
        if (parar) return false;
        s.lerComandos();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !parar;
}

// A new pseudo-terminal in raw mode, linked from o.link when given; its path is printed (and written to the
// port file). Returns the master side.
int abrirPty(const Opcoes& o) {
    const int mestre = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (mestre < 0 || grantpt(mestre) != 0 || unlockpt(mestre) != 0) falha("pseudo-terminal");
    const char* nome = ptsname(mestre);
    if (!nome) falha("ptsname");
    const std::string escravo = nome;
    // Raw line settings, so that nothing is echoed or translated before the station configures the port.
    const int e = open(escravo.c_str(), O_RDWR | O_NOCTTY);
    if (e < 0) falha("open pty");
    termios t{};
    if (tcgetattr(e, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        tcsetattr(e, TCSANOW, &t);
    }
    close(e);
    if (!o.link.empty()) {
        // The link is replaced in one step: whoever opens it finds the old terminal or the new one.
        const std::string novo = o.link + ".novo";
        unlink(novo.c_str());
        if (symlink(escravo.c_str(), novo.c_str()) != 0 || rename(novo.c_str(), o.link.c_str()) != 0)
            falha("link");
    }
    escreverArquivo(o.portFile, escravo);
    std::printf("pty %s\n", escravo.c_str());
    std::fflush(stdout);
    return mestre;
}

int rodarPty(const Opcoes& o, Reprodutor& r) {
    int mestre = abrirPty(o);
    Sessao s(o, r);
    while (!parar) {
        // Frames go out only while the station has the port open: with nobody on the other side the
        // master reports a hang-up.
        pollfd p{mestre, POLLIN, 0};
        poll(&p, 1, 0);
        if (p.revents & POLLHUP) {
            s.lerComandos();
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(o.intervalo, 50)));
            continue;
        }
        const Fim fim = s.servir(mestre, false);
        if (fim == Fim::Acabou) break;
        if (fim == Fim::Cai) {
            // The terminal goes away (the station reading it gets an error), and a new one comes back.
            close(mestre);
            if (!o.link.empty()) unlink(o.link.c_str());
            if (!aguardar(s, s.quedaMs())) {
                mestre = -1;
                break;
            }
            mestre = abrirPty(o);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!o.link.empty()) unlink(o.link.c_str());
    if (mestre >= 0) close(mestre);
    return 0;
}

int ouvir(const Opcoes& o, int porta) {
    const int ouvinte = socket(AF_INET, SOCK_STREAM, 0);
    if (ouvinte < 0) falha("socket");
    int um = 1;
    setsockopt(ouvinte, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    if (inet_pton(AF_INET, o.host.c_str(), &a.sin_addr) != 1) uso("invalid --host");
    if (bind(ouvinte, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) falha("bind");
    if (listen(ouvinte, 4) != 0) falha("listen");
    return ouvinte;
}

int rodarTcp(const Opcoes& o, Reprodutor& r) {
    int ouvinte = ouvir(o, o.porta);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(ouvinte, reinterpret_cast<sockaddr*>(&a), &len);
    const int porta = ntohs(a.sin_port);
    escreverArquivo(o.portFile, std::to_string(porta));
    std::printf("listening on %s:%d\n", o.host.c_str(), porta);
    std::fflush(stdout);

    Sessao s(o, r);
    while (!parar) {
        pollfd p{ouvinte, POLLIN, 0};
        const int n = poll(&p, 1, 200);
        s.lerComandos();
        if (n <= 0) continue;
        const int cliente = accept(ouvinte, nullptr, nullptr);
        if (cliente < 0) continue;
        fcntl(cliente, F_SETFL, fcntl(cliente, F_GETFL) | O_NONBLOCK);
        const Fim fim = s.servir(cliente, true);
        close(cliente);
        if (fim == Fim::Acabou) break;
        if (fim == Fim::Cai) {
            // No connection is taken while the line is down: the port is not listened on.
            close(ouvinte);
            if (!aguardar(s, s.quedaMs())) return 0;
            ouvinte = ouvir(o, porta);
        }
    }
    close(ouvinte);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Opcoes o;
    std::string protocolo = "generico";
    // Frame options apply over the protocol's defaults, whatever their order on the command line.
    std::optional<int> inicio, fim, digitos, decimais;
    std::optional<char> estavel, oscilando;
    std::optional<std::string> peso;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto valor = [&]() -> std::string {
            if (i + 1 >= argc) uso(a + " needs a value");
            return argv[++i];
        };
        auto caracter = [&]() {
            const std::string v = valor();
            if (v.size() != 1) uso(a + " takes one character");
            return v[0];
        };
        auto inteiro = [&](int minimo, int maximo) {
            const std::string v = valor();
            char* f = nullptr;
            const long n = std::strtol(v.c_str(), &f, 10);
            if (v.empty() || *f || n < minimo || n > maximo) uso("invalid value for " + a);
            return static_cast<int>(n);
        };
        if (a == "--pty")
            o.tcp = false;
        else if (a == "--tcp") {
            o.tcp = true;
            o.porta = inteiro(0, 65535);
        } else if (a == "--host")
            o.host = valor();
        else if (a == "--link")
            o.link = valor();
        else if (a == "--port-file")
            o.portFile = valor();
        else if (a == "--protocolo")
            protocolo = valor();
        else if (a == "--inicio")
            inicio = inteiro(0, 255);
        else if (a == "--fim")
            fim = inteiro(0, 255);
        else if (a == "--estavel")
            estavel = caracter();
        else if (a == "--oscilando")
            oscilando = caracter();
        else if (a == "--digitos")
            digitos = inteiro(1, 12);
        else if (a == "--decimais")
            decimais = inteiro(0, 6);
        else if (a == "--intervalo")
            o.intervalo = inteiro(1, 60000);
        else if (a == "--comando")
            o.comando = inteiro(0, 255);
        else if (a == "--sequencia")
            o.sequencia = valor();
        else if (a == "--arquivo-sequencia") {
            std::ifstream f(valor());
            if (!f) uso("cannot read the script file");
            std::stringstream ss;
            ss << f.rdbuf();
            o.sequencia = ss.str();
        } else if (a == "--peso") {
            peso = valor();
            o.sequencia = "estavel:" + *peso + ":1";
        } else if (a == "--uma-vez")
            o.umaVez = true;
        else if (a == "--comandos")
            o.comandos = true;
        else if (a == "--verbose")
            o.verbose = true;
        else
            uso("unknown option " + a);
    }
    const auto p = protocoloDoNome(protocolo);
    if (!p) uso("unknown protocol " + protocolo);
    o.formato = Formato::padrao(*p);
    o.formato.inicio = inicio.value_or(o.formato.inicio);
    o.formato.fim = fim.value_or(o.formato.fim);
    o.formato.estavel = estavel.value_or(o.formato.estavel);
    o.formato.oscilando = oscilando.value_or(o.formato.oscilando);
    o.formato.digitos = digitos.value_or(o.formato.digitos);
    o.formato.decimais = decimais.value_or(o.formato.decimais);
    if (peso) {
        // A weight the protocol's frame cannot carry is refused here rather than sent as a wrong frame.
        char* f = nullptr;
        const double kg = std::strtod(peso->c_str(), &f);
        if (peso->empty() || *f) uso("invalid value for --peso");
        const std::string fora = foraDoQuadro(o.formato, kg);
        if (!fora.empty()) uso("--peso " + *peso + ": " + fora);
    }
    std::string erro;
    auto passos = lerSequencia(o.sequencia, o.formato, erro);
    if (!passos) uso(erro);

    std::signal(SIGTERM, aoSinal);
    std::signal(SIGINT, aoSinal);
    std::signal(SIGPIPE, SIG_IGN);
    Reprodutor r(o.formato, *passos, !o.umaVez);
    return o.tcp ? rodarTcp(o, r) : rodarPty(o, r);
}
