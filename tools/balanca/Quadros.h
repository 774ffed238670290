#pragma once

// Frames of the scale simulator and the scripts that drive it. Plain C++, so the simulator starts fast
// and the tests can build the same frames.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simbalanca {

enum class Protocolo { Generico, Toledo, Lider, LibraTek, Digitron };

std::optional<Protocolo> protocoloDoNome(const std::string& nome);

struct Formato {
    Protocolo protocolo = Protocolo::Generico;
    int inicio = 2;        // start character code, 0: none (generic only; the fixed protocols use STX)
    int fim = 13;          // end character code, 0: none (generic only; the fixed protocols use ETX)
    char estavel = 'E';    // status character of a stable weight
    char oscilando = 'M';  // status character of a moving weight
    int digitos = 6;       // weight digits (generic, Toledo, Digitron)
    int decimais = 3;      // implied decimals of those digits

    // Defaults of a protocol (status characters and decimals its station configuration usually has).
    static Formato padrao(Protocolo p);
};

// One frame for a weight in kg. A negative weight keeps its sign where each frame carries one:
//   generic:  [start] status sign digits [end]           e.g. STX "E 012340" CR, STX "E-012340" CR
//   Toledo:   STX 'A' status ' ' 6 characters ETX        e.g. STX "AE 001234" ETX, STX "AE -01234" ETX
//             (2 decimals; the sign takes the first of the 6 characters, which the station reads whole)
//   Lider:    STX "%08.3f" status ETX                     e.g. STX "0012.340E" ETX, STX "-012.340E" ETX
//   LibraTek: STX status, 17 blanks, "%07.3f" ETX        (a 25-character body, weight at 19: "-12.340")
//   Digitron: STX status sign 6 digits ETX               (status at 2, weight at 3, 7 characters)
// A weight the frame cannot carry raises std::out_of_range (the scripts are checked before they play).
std::string quadro(const Formato& f, double peso, bool estavel);

// The weights a frame can carry, in steps of its last decimal.
struct Faixa {
    long long minimo = 0;  // in steps
    long long maximo = 0;
    int decimais = 0;
};
Faixa faixaDoQuadro(const Formato& f);
// Empty when the frame can carry the weight (rounded to the frame's decimals); otherwise why not, e.g.
// "does not fit the Toledo frame (-999.99 to 9999.99 kg)".
std::string foraDoQuadro(const Formato& f, double peso);
const char* nomeDoProtocolo(Protocolo p);

enum class TipoPasso {
    Estavel,
    Oscilando,
    Estabilizando,
    Vazia,
    Lixo,
    Truncado,
    Resto,
    Rajada,
    Silencio,
    Cai,
    Para
};

struct Passo {
    TipoPasso tipo = TipoPasso::Estavel;
    double peso = 0;
    int quantidade = 1;  // frames; for silencio and cai, milliseconds
};

// A script: steps separated by commas, each
//   "estavel:PESO:N", "oscilando:PESO:N", "estabilizando:PESO:N" (N-1 moving frames closing in on the
//   weight, then a stable one), "vazia:N" (stable zero), "lixo:N" (random bytes),
//   "truncado:PESO:N" (the first half of a frame), "resto:PESO:N" (the second half: a stream resumed in the
//   middle of a frame), "rajada:PESO:N" (a burst: N-1 moving frames around the weight and a stable one, all
//   in one write), "silencio:MS" (nothing sent for MS ms), "cai:MS" (the line drops: the TCP connection, or
//   the pseudo-terminal, is closed; MS ms later the scale is back, on a new pseudo-terminal behind the same
//   link) or "para" (nothing more is sent: the scale stops, in the middle of a frame after "truncado").
// Weights may be negative (a scale reading below zero). Returns nothing on a syntax error or a weight the
// format's frame cannot carry, with the reason in erro.
std::optional<std::vector<Passo>> lerSequencia(const std::string& texto, const Formato& formato,
                                               std::string& erro);

// What a script step does on the line.
enum class Acao {
    Envia,     // send dados
    Silencio,  // send nothing for ms
    Cai,       // close the line, back after ms
    Para       // send nothing more
};
struct Evento {
    Acao acao = Acao::Envia;
    std::string dados;
    int ms = 0;
};

// Plays a script frame by frame; with repetir it starts over at the end.
class Reprodutor {
public:
    Reprodutor(Formato formato, std::vector<Passo> passos, bool repetir, std::uint32_t semente = 12345);
    // The next frame, or nothing at the end of a script that does not repeat (or at "para"). The steps
    // that send nothing are passed over; a burst is one string of all its frames.
    std::optional<std::string> proximo();
    // The next step's action on the line, or nothing at the end of a script that does not repeat.
    std::optional<Evento> evento();
    double pesoAtual() const { return pesoAtual_; }

private:
    std::string lixo();
    static int quantasVezes(const Passo& p);
    double variacao(double peso, int indice, bool convergindo);

    Formato formato_;
    std::vector<Passo> passos_;
    bool repetir_;
    std::uint32_t estado_;
    std::size_t passo_ = 0;
    int indice_ = 0;
    double pesoAtual_ = 0;
};

}  // namespace simbalanca
