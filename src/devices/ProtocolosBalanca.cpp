#include "ProtocolosBalanca.h"

#include <QDateTime>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// At most this many frames wait TempoEspera; beyond it the oldest go (a scale sends a few dozen a second).
constexpr std::size_t kMaxPendentes = 1024;

// Position (1-based) of a character in a text, 0 when absent or when there is no character to look for.
qsizetype posicao(QStringView s, std::optional<QChar> c) {
    if (!c) return 0;
    return s.indexOf(*c) + 1;
}

// Copy(s, pos, n): n characters from the 1-based position pos, fewer at the end of the text.
QStringView copia(QStringView s, qsizetype pos, qsizetype n) {
    if (n <= 0) return {};
    const qsizetype inicio = pos < 1 ? 0 : pos - 1;
    if (inicio >= s.size()) return {};
    return s.sliced(inicio, std::min(n, s.size() - inicio));
}

// The character of a configured code; none when the code cannot be a character.
std::optional<QChar> caracterDoCodigo(qint64 codigo) {
    if (codigo < 0 || codigo > 0xFFFF) return std::nullopt;
    return QChar(static_cast<char16_t>(codigo));
}

// The first character of a one-character setting; none when it is empty.
std::optional<QChar> primeiro(const QString& s) {
    if (s.isEmpty()) return std::nullopt;
    return s.front();
}

// Trims control characters and blanks from both ends, as the station trims texts.
QStringView apara(QStringView s) {
    qsizetype i = 0, f = s.size();
    while (i < f && s[i].unicode() <= u' ') ++i;
    while (f > i && s[f - 1].unicode() <= u' ') --f;
    return s.sliced(i, f - i);
}

bool semProduto(const ContextoPesagem& c) {
    return c.descricaoProduto.isEmpty() || c.descricaoProduto == u"-";
}

// 10 to the power n; beyond what a double holds it is infinite (or zero), which divisor() refuses.
double potencia10(int n) {
    return std::pow(10.0, n);
}

}  // namespace

RotinaLeitura RotinaDoModelo(const QString& tipoRotinaBalanca, const QString& nomeModelo) {
    if (tipoRotinaBalanca.trimmed().compare(u"G", Qt::CaseInsensitive) == 0) return RotinaLeitura::Generica;
    const QString m = nomeModelo.trimmed().toUpper();
    if (m == u"LIDER") return RotinaLeitura::Lider;
    if (m == u"TOLEDO") return RotinaLeitura::Toledo;
    if (m == u"LIBRATEK") return RotinaLeitura::LibraTek;
    if (m == u"DIGITRON") return RotinaLeitura::Digitron;
    return RotinaLeitura::Nenhuma;
}

// ---- configuration ---------------------------------------------------------------------------------

void ProtocolosBalanca::Configura(const TParametrizacaoPeriferico& parametros) {
    Configura(parametros, parametros.Balanca);
}

void ProtocolosBalanca::Configura(const TParametrizacaoPeriferico& parametros, const QString& nomeModelo) {
    p_ = parametros;
    modelo_ = nomeModelo;
    rotina_ = RotinaDoModelo(parametros.TipoRotinaBalanca, nomeModelo);
    if (rotina_ == RotinaLeitura::Generica) ConfiguraBalanca(objBalanca, parametros);
    fila_.clear();
}

void ProtocolosBalanca::ConfiguraBalanca(TBalanca& b, const TParametrizacaoPeriferico& p) {
    b.PosicaoCaracterEstabilizacao = static_cast<qint16>(p.PosicoesInicioEstab);
    b.CaracterPesoEstavel = p.CaracterEstab;
    b.PosicaoInicioPeso = static_cast<qint16>(p.PosicoesInicioPeso);
    b.TamanhoPeso = static_cast<qint16>(p.TamanhoString);
    b.CasasDecimaisPeso = static_cast<qint16>(p.NumeroDecimais);
    b.UtilizaEstabilizacaoBalanca = static_cast<qint16>(p.UtilizaEstabilizacaoBalanca);
    b.QuantidadeVerificacoesPeso = static_cast<qint16>(p.QuantidadeVerificacaoPeso);
    b.UtilizaProtocoloPrt1 = p.protocoloBalancaPrix == 1;
    b.TamanhoBuffer = static_cast<qint16>(p.TamanhoBuffer);
    b.CaracterInicioString = p.CaracterInicio;
}

// Counts restart from values no reading can match: a reading counted is above zero, and a weight of
// exactly 1, 2 or 3 kg must be read as often as any other before it is ready.
void ProtocolosBalanca::EsqueceLeituras() {
    EstadoPesagem& e = estado;
    e.nPeso = 0;
    e.nPeso1 = -1;
    e.nPeso2 = -2;
    e.nPeso3 = -3;
    e.npeso4 = -4;
    e.contador = e.contador1 = e.contador2 = 0;
    e.habilita_botao = 0;
    objBalanca.EsqueceLeituras();
    fila_.clear();
}

bool ProtocolosBalanca::PesoConfirmavel(double peso) {
    return std::isfinite(peso) && peso > 0 && peso <= PesoMaximo;
}

// ---- frames from the devices -------------------------------------------------------------------------

LeituraBalanca ProtocolosBalanca::RecebePacote(const QString& pacote, const ContextoPesagem& c,
                                               qint64 agoraMs) {
    // Standard weight or a weight file in use: the scale's frames are not read.
    LeituraBalanca r;
    if (!c.pesoPadrao && !c.arquivoBalanca) r = despacha(pacote, c, agoraMs, p_.protocoloBalancaPrix == 1);
    r.quadros = 1;
    return r;
}

LeituraBalanca ProtocolosBalanca::RecebeSocket(const QString& dados, const ContextoPesagem& c,
                                               qint64 agoraMs) {
    if (c.pesoPadrao || c.arquivoBalanca) return {};
    objBalanca.UltimaLeituraBalanca = QDateTime::currentDateTimeUtc();
    LeituraBalanca r;
    for (const QString& quadro : objBalanca.geraStringsLeitura(dados)) {
        ++r.quadros;
        if (apara(quadro).isEmpty()) continue;
        r = Combina(r, despacha(quadro, c, agoraMs, false));
    }
    return r;
}

LeituraBalanca ProtocolosBalanca::Combina(const LeituraBalanca& antes, const LeituraBalanca& depois) {
    LeituraBalanca r = depois;
    if (!depois.exibePeso && antes.exibePeso) {
        r.exibePeso = true;
        r.pesoBalanca = antes.pesoBalanca;
        r.pesoBruto = antes.pesoBruto;
        r.Peso_Gravar = antes.Peso_Gravar;
        r.textoPesoBruto = antes.textoPesoBruto;
        r.textoPesoLiquido = antes.textoPesoLiquido;
    }
    if (depois.prontidao == Prontidao::Inalterada) r.prontidao = antes.prontidao;
    if (depois.erro.isEmpty()) r.erro = antes.erro;
    r.rearmou = antes.rearmou || depois.rearmou;
    r.disparaConfirmacao = antes.disparaConfirmacao || depois.disparaConfirmacao;
    r.confirmaPrt1 = antes.confirmaPrt1 || depois.confirmaPrt1;
    r.pendente = antes.pendente || depois.pendente;
    r.quadros = antes.quadros + depois.quadros;
    return r;
}

LeituraBalanca ProtocolosBalanca::despacha(const QString& quadro, const ContextoPesagem& c, qint64 agoraMs,
                                           bool prt1) {
    LeituraBalanca r;
    if (rotina_ == RotinaLeitura::Generica && (p_.TempoEspera > 0 || !fila_.empty())) {
        // The frame is read TempoEspera ms after it arrived, after the frames before it.
        if (fila_.size() >= kMaxPendentes) fila_.pop_front();
        fila_.push_back({quadro, agoraMs + std::max<qint64>(p_.TempoEspera, 0), c.pesagemAtiva, prt1});
        r.pendente = true;
        return r;
    }
    r = Leitura(quadro, c);
    // A polled scale answered: the confirmation records the weighing just read.
    r.confirmaPrt1 = prt1;
    return r;
}

qint64 ProtocolosBalanca::EsperaPendente(qint64 agoraMs) const {
    if (fila_.empty()) return -1;
    return std::max<qint64>(fila_.front().prazo - agoraMs, 0);
}

std::optional<LeituraBalanca> ProtocolosBalanca::ProcessaPendente(const ContextoPesagem& c, qint64 agoraMs) {
    if (fila_.empty() || fila_.front().prazo > agoraMs) return std::nullopt;
    const Pendente p = std::move(fila_.front());
    fila_.pop_front();
    LeituraBalanca r;
    // Read only when weighing was on both when it arrived and now (the wait no longer blocks the screen,
    // so a confirmation may have started meanwhile).
    if (p.ativa && !c.pesoPadrao && !c.arquivoBalanca) r = LeituraGenerica(p.quadro, c);
    r.confirmaPrt1 = p.prt1;
    return r;
}

// ---- the routines ----------------------------------------------------------------------------------

LeituraBalanca ProtocolosBalanca::Leitura(const QString& quadro, const ContextoPesagem& c) {
    switch (rotina_) {
        case RotinaLeitura::Generica:
            return LeituraGenerica(quadro, c);
        case RotinaLeitura::Lider:
            return LeituraLider(quadro, c);
        case RotinaLeitura::Toledo:
            return LeituraToledo(quadro, c);
        case RotinaLeitura::LibraTek:
            return LeituraLibraTek(quadro, c);
        case RotinaLeitura::Digitron:
            return LeituraDigitron(quadro, c);
        case RotinaLeitura::Nenhuma:
            break;
    }
    return {};
}

void ProtocolosBalanca::exibe(LeituraBalanca& r, double w, const ContextoPesagem& c, bool lider) const {
    r.exibePeso = true;
    r.pesoBalanca = w;
    r.Peso_Gravar = w - c.p_tara;
    r.pesoBruto = c.vUtilizaEmbalagemPlastica == 1 ? w - c.p_tara + c.taraAgregada : w;
    r.textoPesoBruto = FormataPeso(r.pesoBruto, lider);
    r.textoPesoLiquido = FormataPeso(r.Peso_Gravar, lider);
}

void ProtocolosBalanca::pronta(LeituraBalanca& r, bool sim, const ContextoPesagem& c) {
    // Whatever a protocol counts, only a weight above zero that can be a weighing is ever confirmed.
    if (!sim || !PesoConfirmavel(r.pesoBalanca)) {
        r.prontidao = Prontidao::NaoPronta;
        return;
    }
    r.prontidao = Prontidao::Pronta;
    if (c.pesagemAutomatica) {
        // Automatic weighing confirms at once; the scale must be emptied before the next weighing.
        estado.Nova_Pesagem = false;
        r.disparaConfirmacao = true;
    }
}

void ProtocolosBalanca::rearma(LeituraBalanca& r) {
    if (!estado.Nova_Pesagem) r.rearmou = true;
    estado.Nova_Pesagem = true;
}

void ProtocolosBalanca::rearmaContagem(LeituraBalanca& r) {
    rearma(r);
    estado.contador2 = 0;
    estado.nPeso1 = -1;
    estado.nPeso2 = -2;
    estado.nPeso3 = -3;
}

namespace {
// The scale emptied (a reading at or below zero: the box taken off, the scale reading under its zero), or
// holding less than the weighing's lower limit when limits are checked.
bool vazia(double w, const ContextoPesagem& c) {
    return w <= 0 || (c.limite_peso > w && c.validaPesoMinimoMaximo);
}
}  // namespace

// A moving weight of Toledo and Digitron: shown, not ready; an emptied scale re-arms the weighing and, as a
// stable one does, restarts the count (the readings before were of the box taken off).
void ProtocolosBalanca::emMovimento(LeituraBalanca& r, double w, const ContextoPesagem& c) {
    r.prontidao = Prontidao::NaoPronta;
    exibe(r, w, c);
    if (vazia(w, c)) rearmaContagem(r);
}

// A stable weight of Toledo and Digitron: an emptied scale re-arms, restarts the count and turns the lamp
// off; a complete weight is shown and, above zero, counted.
void ProtocolosBalanca::estavel(LeituraBalanca& r, double w, bool completo, const ContextoPesagem& c) {
    if (vazia(w, c)) rearmaContagem(r);
    if (w <= 0) r.prontidao = Prontidao::NaoPronta;
    if (completo) {
        exibe(r, w, c);
        if (w > 0) registraLeitura(r, w, c);
    }
}

// A stable reading of Toledo, LibraTek and Digitron: two equal ones in a row make the weighing ready.
void ProtocolosBalanca::registraLeitura(LeituraBalanca& r, double w, const ContextoPesagem& c) {
    EstadoPesagem& e = estado;
    if (++e.contador2 <= 1) {
        e.nPeso1 = w;
    } else {
        e.nPeso2 = w;
        e.contador2 = 0;
    }
    const double liquido = w - c.p_tara;
    pronta(
        r,
        e.Nova_Pesagem && !(liquido <= 1 && c.validaPesoMinimoMaximo) && e.nPeso1 > 0 && e.nPeso1 == e.nPeso2,
        c);
}

double ProtocolosBalanca::divisor(const ContextoPesagem& c) const {
    const double d = c.parametrizado ? potencia10(p_.NumeroDecimais) : 100.0;
    // Decimals no scale has (hundreds either way): no weight can be read, rather than every weight read as
    // zero (an emptied scale) or as infinite.
    return std::isfinite(d) && d > 0 && std::isfinite(1 / d) ? d : 0;
}

LeituraBalanca ProtocolosBalanca::LeituraGenerica(const QString& quadro, const ContextoPesagem& c) {
    LeituraBalanca r;
    if (!c.pesagemAtiva) return r;
    try {
        // A frame of the wrong length or with an unreadable weight changes nothing: the processor would
        // repeat its last reading (and count it as one more equal reading).
        if (!objBalanca.QuadroLegivel(quadro)) return r;
        objBalanca.processarString(quadro);
        const double w = objBalanca.Peso;
        EstadoPesagem& e = estado;
        if (objBalanca.PesoEstavel) {
            exibe(r, w, c);
            if (w > 0) {
                pronta(r, e.Nova_Pesagem && !(r.Peso_Gravar <= 0 && c.validaPesoMinimoMaximo), c);
            } else {
                // A stable zero or less: the scale was emptied.
                r.prontidao = Prontidao::NaoPronta;
                rearma(r);
            }
        } else {
            r.prontidao = Prontidao::NaoPronta;
            exibe(r, w, c);
            if (!e.Nova_Pesagem && (w <= 0 || !c.detalhesAbertos || c.limite_peso >= w)) rearma(r);
        }
    } catch (const std::exception& ex) {
        r = LeituraBalanca();
        r.erro = ErroGenerica + QString::fromLocal8Bit(ex.what());
    }
    return r;
}

LeituraBalanca ProtocolosBalanca::LeituraLider(const QString& quadro, const ContextoPesagem& c) {
    LeituraBalanca r;
    if (!c.pesagemAtiva) return r;
    std::optional<QChar> ini, fim, osc;
    if (c.parametrizado) {
        ini = caracterDoCodigo(p_.CaracterInicio);
        fim = caracterDoCodigo(p_.CaracterFim);
        osc = primeiro(p_.CaracterOsc);
    } else {
        ini = QChar(u'\x02');
        fim = QChar(u'\x03');
        osc = QChar(u'I');
    }
    if (!ini || !fim) return r;
    const QString carga = RetornaValor(*ini, *fim, quadro);
    if (carga.isEmpty()) return r;
    const QChar status = carga.back();
    const QStringView texto = apara(QStringView(carga).chopped(1));
    double w = 0;
    if (texto.isEmpty() || !TestaReal(texto, &w)) {
        // A weight that cannot be read from a scale that says it moves: whatever was ready is not.
        if (!texto.isEmpty() && osc && status == *osc) r.prontidao = Prontidao::NaoPronta;
        return r;
    }

    EstadoPesagem& e = estado;
    exibe(r, w, c, true);
    if (!e.Nova_Pesagem && vazia(w, c)) rearma(r);
    if (!c.detalhesAbertos || (osc && status == *osc)) {
        r.prontidao = Prontidao::NaoPronta;
        return r;
    }
    if (e.ligou == 1) {
        // Right after the switch was turned on, a weight counts only once the scale was seen emptied.
        if (c.limite_peso >= w)
            e.ligou = 0;
        else
            w = 0;
    }
    if (c.limite_peso > w && c.validaPesoMinimoMaximo) {
        r.prontidao = Prontidao::NaoPronta;
        e.habilita_botao = 0;
        e.contador1 = 0;
        e.nPeso1 = -1;
        e.nPeso2 = -2;
        e.nPeso3 = -3;
        e.npeso4 = -4;
        return r;
    }
    switch (++e.contador1) {
        case 1:
            e.nPeso1 = w;
            break;
        case 2:
            e.nPeso2 = w;
            break;
        case 3:
            e.nPeso3 = w;
            break;
        default:
            e.npeso4 = w;
            e.contador1 = 0;
            break;
    }
    pronta(r,
           e.Nova_Pesagem && e.nPeso1 > 0 && e.nPeso1 == e.nPeso2 && e.nPeso2 == e.nPeso3 &&
               e.nPeso3 == e.npeso4,
           c);
    return r;
}

LeituraBalanca ProtocolosBalanca::LeituraToledo(const QString& quadro, const ContextoPesagem& c) {
    LeituraBalanca r;
    if (!c.pesagemAtiva) return r;
    EstadoPesagem& e = estado;
    if (semProduto(c)) {
        e.nPeso1 = e.nPeso2 = e.nPeso3 = 0;
        return r;
    }
    const qsizetype a = posicao(quadro, caracterDoCodigo(p_.CaracterInicio));
    const qsizetype b = posicao(quadro, caracterDoCodigo(p_.CaracterFim));
    // The start character and the one after it are skipped. A frame without its start (or end) character
    // is not read.
    const QStringView linha = a > 0 && a < b ? copia(quadro, a + 2, b - a - 2) : QStringView();
    const double div = divisor(c);
    if (div == 0) return r;
    double v = 0;

    // A moving weight. A whole frame whose weight cannot be read still says the weight is not settled: not
    // ready (bytes too few for a weight are no frame and change nothing).
    if (const qsizetype pc = posicao(linha, primeiro(p_.CaracterOsc)); pc > 0) {
        const QStringView texto = copia(linha, pc + 2, 6);
        if (texto.size() == 6) r.prontidao = Prontidao::NaoPronta;
        if (TestaReal(texto, &v) && std::isfinite(v / div)) emMovimento(r, v / div, c);
    }
    if (const qsizetype pe = posicao(linha, primeiro(p_.CaracterEstab)); pe > 0) {
        const QStringView texto = copia(linha, pe + 2, 6);
        if (TestaReal(texto, &v) && std::isfinite(v / div)) estavel(r, v / div, texto.size() == 6, c);
    }
    return r;
}

LeituraBalanca ProtocolosBalanca::LeituraDigitron(const QString& quadro, const ContextoPesagem& c) {
    LeituraBalanca r;
    if (!c.pesagemAtiva) return r;
    EstadoPesagem& e = estado;
    if (semProduto(c)) {
        e.nPeso1 = e.nPeso2 = e.nPeso3 = 0;
        return r;
    }
    const qsizetype a = posicao(quadro, caracterDoCodigo(p_.CaracterInicio));
    const qsizetype b = posicao(quadro, caracterDoCodigo(p_.CaracterFim));
    if (!(a > 0 && a < b)) return r;
    // From the start character itself.
    const QStringView linha = copia(quadro, a, b - 1);
    const qsizetype posEstab = p_.PosicoesInicioEstab;
    if (posEstab < 1 || posEstab > linha.size()) return r;  // no status where the frame should have it
    const std::optional<QChar> estab = primeiro(p_.CaracterEstab);
    const QStringView texto = copia(linha, p_.PosicoesInicioPeso, p_.TamanhoString);
    // The weight is read from its digits; a minus sign before them keeps the weight negative.
    QVarLengthArray<QChar, 16> digitos;
    bool negativo = false;
    for (const QChar ch : texto) {
        if (ch >= u'0' && ch <= u'9')
            digitos.append(ch);
        else if (ch == u'-' && digitos.isEmpty())
            negativo = true;
    }
    double v = 0;
    bool lido = TestaReal(QStringView(digitos.data(), digitos.size()), &v);
    if (negativo) v = -v;
    const double div = divisor(c);
    if (div == 0) return r;
    if (lido && !std::isfinite(v / div)) lido = false;

    // A moving weight; as with Toledo, a whole frame with an unreadable one still turns the lamp off.
    if (!estab || linha[posEstab - 1] != *estab) {
        if (texto.size() == p_.TamanhoString) r.prontidao = Prontidao::NaoPronta;
        if (lido) emMovimento(r, v / div, c);
    }
    if (estab && linha.contains(*estab) && lido) estavel(r, v / div, texto.size() == p_.TamanhoString, c);
    return r;
}

LeituraBalanca ProtocolosBalanca::LeituraLibraTek(const QString& quadro, const ContextoPesagem& c) {
    LeituraBalanca r;
    if (!c.pesagemAtiva) return r;
    EstadoPesagem& e = estado;
    if (semProduto(c)) {
        e.nPeso1 = e.nPeso2 = e.nPeso3 = 0;
        return r;
    }
    const qsizetype a = posicao(quadro, caracterDoCodigo(p_.CaracterInicio));
    const qsizetype b = posicao(quadro, caracterDoCodigo(p_.CaracterFim));
    const QStringView linha = a > 0 && a < b ? copia(quadro, a + 1, b - 2) : QStringView();
    const std::optional<QChar> estab = primeiro(p_.CaracterEstab);
    // Only a 25-character body that says stable is read; one that does not is a weight not settled.
    if (linha.size() != 25) return r;
    if (!estab || !linha.contains(*estab)) {
        r.prontidao = Prontidao::NaoPronta;
        return r;
    }
    const QStringView texto = copia(linha, 19, 7);
    double v = 0;
    if (!TestaReal(texto, &v)) return r;
    const double w = c.parametrizado ? v : 0;
    if (w <= 0 || (w < c.limite_peso && c.validaPesoMinimoMaximo)) rearmaContagem(r);
    if (texto.size() == 7) {
        exibe(r, w, c);
        if (w <= 0)
            r.prontidao = Prontidao::NaoPronta;
        else
            registraLeitura(r, w, c);
    }
    return r;
}

// ---- weight file -------------------------------------------------------------------------------------

LeituraBalanca ProtocolosBalanca::Liga() {
    EstadoPesagem& e = estado;
    e.ligou = 1;
    e.contador = 0;
    e.nPeso1 = -1;
    e.nPeso2 = -2;
    e.nPeso3 = -3;
    e.Gravou = false;
    e.habilita_botao = 0;
    LeituraBalanca r;
    r.prontidao = Prontidao::NaoPronta;
    return r;
}

std::optional<double> ProtocolosBalanca::LePesoArquivo(QStringView linha, const QString& nomeModelo,
                                                       bool origemT, double nPesoAnterior) {
    const QString m = nomeModelo.trimmed().toUpper();
    double v = 0;
    if (m == u"TOLEDO") {
        if (!TestaReal(copia(linha, 4, 6), &v)) return std::nullopt;
        return v / (origemT ? 10.0 : 100.0);
    }
    if (m == u"LIDER" || m == u"DIGITRON") {
        if (!TestaReal(copia(linha, 1, 8), &v)) return std::nullopt;
        return v;
    }
    return nPesoAnterior;
}

bool ProtocolosBalanca::PesosArquivoConferem(double a, double b) {
    // In grams, so that 10.1 and 10.0 match although their difference is not exactly 0.1 in binary; a
    // difference too large for grams is no match (and never reaches the conversion).
    const double diferenca = std::fabs(a - b);
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(diferenca) || diferenca > 1.0) return false;
    return std::llround(diferenca * 1000.0) <= 100;
}

bool ProtocolosBalanca::ModeloLeArquivo(const QString& nomeModelo) {
    const QString m = nomeModelo.trimmed().toUpper();
    return m == u"TOLEDO" || m == u"LIDER" || m == u"DIGITRON";
}

std::optional<LeituraBalanca> ProtocolosBalanca::LeituraArquivo(const QString& primeiraLinha,
                                                                const ContextoPesagem& c) {
    const auto lido = LePesoArquivo(primeiraLinha, modelo_, c.origemT, estado.nPeso);
    if (!lido) return std::nullopt;
    EstadoPesagem& e = estado;
    e.nPeso = *lido;
    LeituraBalanca r;
    if (c.detalhesAbertos) {
        if (e.ligou == 1) {
            if (c.limite_peso >= e.nPeso)
                e.ligou = 0;
            else
                e.nPeso = 0;
        }
        e.contador_botao = 0;
        if (c.limite_peso > e.nPeso && c.validaPesoMinimoMaximo) {
            r.prontidao = Prontidao::NaoPronta;
            e.habilita_botao = 0;
            e.contador = 0;
            e.nPeso1 = -1;
            e.nPeso2 = -2;
            e.nPeso3 = -3;
        } else {
            switch (++e.contador) {
                case 1:
                    e.nPeso1 = e.nPeso;
                    break;
                case 2:
                    e.nPeso2 = e.nPeso;
                    break;
                default:
                    e.nPeso3 = e.nPeso;
                    e.contador = 0;
                    break;
            }
        }
    }
    exibe(r, e.nPeso, c);
    // A weight of zero or less leaves the tare below zero as the net weight.
    if (e.nPeso <= 0) {
        r.Peso_Gravar = -c.p_tara;
        r.textoPesoLiquido = FormataPeso(r.Peso_Gravar);
    }
    // Matching readings of a weight that can be a weighing: zero, less or an absurd number never is.
    if (PesoConfirmavel(e.nPeso) && PesoConfirmavel(e.nPeso1) && PesosArquivoConferem(e.nPeso1, e.nPeso3)) {
        r.prontidao = Prontidao::Pronta;
        e.habilita_botao = 1;
        r.disparaConfirmacao = true;
    } else {
        r.prontidao = Prontidao::NaoPronta;
        e.habilita_botao = 0;
    }
    return r;
}

// ---- confirmation --------------------------------------------------------------------------------------

QByteArray ProtocolosBalanca::PedidoLeituraPrt1() {
    estado.Nova_Pesagem = true;
    return QByteArray(1, static_cast<char>(p_.ComandoLeituraPrix & 0xFF));
}

void ProtocolosBalanca::PesagemConfirmada() {
    estado.nPeso1 = estado.nPeso2 = estado.nPeso3 = 0;
    estado.Nova_Pesagem = false;
}

// ---- text rules ------------------------------------------------------------------------------------------

bool ProtocolosBalanca::TestaReal(QStringView texto, double* valor) {
    qsizetype i = 0, n = texto.size();
    while (i < n && texto[i] == u' ') ++i;
    while (n > i && texto[n - 1] == u' ') --n;
    const qsizetype inicio = i;
    auto digito = [&](qsizetype k) { return k < n && texto[k] >= u'0' && texto[k] <= u'9'; };
    if (i < n && (texto[i] == u'+' || texto[i] == u'-')) ++i;
    qsizetype digitos = 0;
    while (digito(i)) ++i, ++digitos;
    if (i < n && texto[i] == u'.') {
        ++i;
        while (digito(i)) ++i, ++digitos;
    }
    if (digitos == 0) return false;
    if (i < n && (texto[i] == u'e' || texto[i] == u'E')) {
        ++i;
        if (i < n && (texto[i] == u'+' || texto[i] == u'-')) ++i;
        if (!digito(i)) return false;
        while (digito(i)) ++i;
    }
    if (i != n) return false;
    // Only ASCII is left: convert it from a small Latin-1 buffer.
    char buf[64];
    const qsizetype len = n - inicio;
    if (len >= static_cast<qsizetype>(sizeof buf)) {
        bool ok = false;
        const double v = texto.sliced(inicio, len).toDouble(&ok);
        if (!ok || !std::isfinite(v)) return false;
        if (valor) *valor = v;
        return true;
    }
    for (qsizetype k = 0; k < len; ++k) buf[k] = static_cast<char>(texto[inicio + k].unicode());
    bool ok = false;
    const double v = QByteArrayView(buf, len).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    if (valor) *valor = v;
    return true;
}

QString ProtocolosBalanca::RetornaValor(QChar cIni, QChar cFim, QStringView sS) {
    QStringView s = sS;
    QStringView resultado;
    for (;;) {
        const qsizetype b = s.indexOf(cIni);
        const qsizetype a = s.indexOf(cFim);
        if (a < 0 || b < 0 || a == b) break;
        if (a > b) resultado = s.sliced(b + 1, a - b - 1);
        // Past the end delimiter: a complete frame, or an end left over from a frame cut short.
        s = s.sliced(a + 1);
    }
    return resultado.toString();
}

QString ProtocolosBalanca::FormataPeso(double peso, bool lider) {
    QString s = QString::number(peso, 'f', 3);
    if (s.startsWith(u'-')) {
        bool zero = true;
        for (const QChar ch : QStringView(s).sliced(1))
            if (ch != u'0' && ch != u'.') zero = false;
        if (zero) s.remove(0, 1);
    }
    if (lider) {
        const qsizetype sinal = s.startsWith(u'-') ? 1 : 0;
        const qsizetype inteiros = s.indexOf(u'.') - sinal;
        if (inteiros < 3) s.insert(sinal, QString(3 - inteiros, u'0'));
    }
    return s;
}
