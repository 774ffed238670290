/*
 * Drives a scripted shift through the station form and gathers what it produced. LerTurno parses
 * the shift text into printer commands, answer rules and product lines. Comeca then starts a 5 ms
 * timer whose passo walks a state machine: production start, then for each line enter the product,
 * put each box on the scale, press F5, wait for its labels and empty the scale. Windows reach the
 * shift through Janela and label arrivals through Trabalho, and a step does nothing while another
 * modal window is open. Pasta, called before the shift, records the starting job number, and
 * Confere afterwards collects database rows and job files for ConferirTurno.
 */
#include "Turno.h"

#include "db/Connection.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>

#include <chrono>
#include <cmath>

namespace {
// The longest waits, in ms: for a product to be entered or refused, for a box to become ready to
// confirm, and for a confirmed box's labels to finish.
constexpr qint64 kEsperaProdutoMs = 10000;
constexpr qint64 kEsperaProntaMs = 15000;
constexpr qint64 kEsperaFimMs = 120000;

// A weight caption ("12.340", "12,340") as a number; nullopt when it is not one.
std::optional<double> pesoDaLegenda(QString t) {
    // Either decimal separator is accepted: "12,340" becomes "12.340", which reads as 12.34. An
    // empty or non-numeric caption gives nullopt.
    t = t.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The window kinds and answers a "resposta" line may name. LerTurno only checks them here;
// resposta_ applies them.
const QStringList kTiposJanela{QStringLiteral("mensagem"), QStringLiteral("pergunta"), QStringLiteral("erro"),
                               QStringLiteral("dialogo")};
const QStringList kRespostas{QStringLiteral("ok"), QStringLiteral("sim"), QStringLiteral("nao"),
                             QStringLiteral("cancelar")};

// The highest job number in the capture printer's folder (printed or dropped).
long ultimoTrabalho(const QString& pasta) {
    long n = 0;
    // Matches only job-<digits>.prn and job-<digits>.drop. For example, job-12.prn and job-15.drop
    // give 15, and an empty or unreadable folder gives 0.
    static const QRegularExpression re(QStringLiteral("^job-(\\d+)\\.(prn|drop)$"));
    for (const QString& f : QDir(pasta).entryList(QDir::Files)) {
        const auto m = re.match(f);
        if (m.hasMatch()) n = std::max(n, m.captured(1).toLong());
    }
    return n;
}
}  // namespace

// Parses line by line, skipping blank lines and # comments, and splits fields on runs of
// whitespace. The first failure sets *erro (when given) with its 1-based line number and returns
// nullopt.
std::optional<std::vector<LinhaTurno>> LerTurno(const QString& texto, QString* erro) {
    std::vector<LinhaTurno> linhas;
    const QStringList todas = texto.split(QLatin1Char('\n'));
    bool produto = false;
    for (int i = 0; i < todas.size(); ++i) {
        const QString l = todas[i].trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        // The line is trimmed and not empty, so c has at least one field and c[0] is valid.
        const QStringList c = l.split(QRegularExpression(QStringLiteral("\\s+")));
        auto falha = [&](const QString& porque) {
            if (erro) *erro = QStringLiteral("line %1: %2").arg(i + 1).arg(porque);
            return std::nullopt;
        };
        LinhaTurno t;
        t.numeroLinha = i + 1;
        if (c[0] == u"impressora") {
            if (c.size() < 2) return falha(QStringLiteral("impressora needs a command"));
            t.tipo = LinhaTurno::Tipo::Impressora;
            // The rest of the line is kept whole: "impressora status paper-out" sends "status
            // paper-out", while "impressora refuse" becomes "mode refuse".
            const QString cmd = c.mid(1).join(u' ');
            if (c[1] == u"status" || c[1] == u"delay")
                t.comando = cmd;
            else if (QStringList{QStringLiteral("normal"), QStringLiteral("refuse"), QStringLiteral("stall"),
                                 QStringLiteral("drop")}
                         .contains(c[1]))
                t.comando = QStringLiteral("mode ") + cmd;
            else
                return falha(QStringLiteral("unknown printer command \"%1\"").arg(cmd));
            linhas.push_back(t);
            continue;
        }
        if (c[0] == u"resposta") {
            if (c.size() != 3 || !kTiposJanela.contains(c[1]) || !kRespostas.contains(c[2]))
                return falha(
                    QStringLiteral("expected: resposta mensagem|pergunta|erro|dialogo ok|sim|nao|cancelar"));
            t.tipo = LinhaTurno::Tipo::Resposta;
            // Stored as "<kind> <answer>", the form the driver's DefineResposta takes.
            t.comando = c[1] + u' ' + c[2];
            linhas.push_back(t);
            continue;
        }
        // Every other line is a product line: code, weight and box count, then optional flags.
        if (c.size() < 3)
            return falha(QStringLiteral("expected: code weight boxes [digitado|lido] [pecas=N] [varas=N]"));
        // A bar code that carries a production day (a portioned code) takes today's where it says {hoje}:
        // the station accepts print dates only near today.
        t.codigo = QString(c[0]).replace(QStringLiteral("{hoje}"),
                                         QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
        bool ok = false;
        // A comma works as the decimal separator, and weights range from 0 to 999.999.
        t.peso = QString(c[1]).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || t.peso < 0 || t.peso > 999.999)
            return falha(QStringLiteral("invalid weight \"%1\"").arg(c[1]));
        // From 1 to 100000 boxes per line.
        t.caixas = c[2].toInt(&ok);
        if (!ok || t.caixas < 1 || t.caixas > 100000)
            return falha(QStringLiteral("invalid box count \"%1\"").arg(c[2]));
        for (int k = 3; k < c.size(); ++k) {
            if (c[k] == u"lido") {
                t.lido = true;
            } else if (c[k] == u"digitado") {
                // Later flags override earlier ones, so "lido digitado" ends up typed.
                t.lido = false;
            } else if (c[k].startsWith(QStringLiteral("pecas=")) ||
                       c[k].startsWith(QStringLiteral("varas="))) {
                // Both prefixes are 6 characters long, so mid(6) is the number, which must be from
                // 0 to 9999. The field it sets is chosen by the flag's first letter.
                const int v = c[k].mid(6).toInt(&ok);
                if (!ok || v < 0 || v > 9999) return falha(QStringLiteral("invalid \"%1\"").arg(c[k]));
                (c[k].startsWith(u'p') ? t.pecas : t.varas) = v;
            } else {
                return falha(QStringLiteral("\"%1\": digitado, lido, pecas=N or varas=N").arg(c[k]));
            }
        }
        // Only product lines set this flag, so a shift made only of printer and answer lines is
        // rejected after the loop.
        produto = true;
        linhas.push_back(t);
    }
    if (!produto) {
        if (erro) *erro = QStringLiteral("no product in the shift");
        return std::nullopt;
    }
    return linhas;
}

// ---- the shift -----------------------------------------------------------------------------------------

Turno::Turno(std::vector<LinhaTurno> linhas, Balanca balanca, Relata relata)
    : linhas_(std::move(linhas)), balanca_(std::move(balanca)), relata_(std::move(relata)) {
    // The timer drives every step; Comeca starts it and termina stops it.
    connect(&timer_, &QTimer::timeout, this, &Turno::passo);
}

// Steady-clock microseconds. EsperaFim subtracts this value from a label's reported arrival time,
// so the two are taken to be on the same monotonic clock.
qint64 Turno::agoraUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <class T>
T* Turno::controle(const char* nome) const {
    // Null once the station form is gone, or when it has no child of that type and object name.
    return estacao_ ? estacao_->findChild<T*>(QString::fromLatin1(nome)) : nullptr;
}

// Press and release are sent straight to the widget and handled synchronously, so whatever the key
// triggers has already run when tecla returns. A null target does nothing.
void Turno::tecla(QWidget* alvo, int k, const QString& texto) {
    if (!alvo) return;
    QKeyEvent p(QEvent::KeyPress, k, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &p);
    QKeyEvent s(QEvent::KeyRelease, k, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &s);
}

void Turno::digita(QWidget* alvo, const QString& texto) {
    // One press-release pair per character, using the character's code as the key, the way a
    // keyboard reader sends it.
    for (const QChar ch : texto) tecla(alvo, ch.unicode(), QString(ch));
}

// A number typed into a field as the operator does: the field focused, its text replaced, Tab to leave.
void Turno::campoNumerico(const char* nome, int valor) {
    auto* campo = controle<QAbstractSpinBox>(nome);
    // A missing or disabled field is only noted; the shift goes on.
    if (!campo || !campo->isEnabled()) {
        nota(QStringLiteral("field %1 is not there to take %2").arg(QLatin1String(nome)).arg(valor));
        return;
    }
    campo->setFocus();
    // Selecting all first makes the typed digits replace the old value. Tab then leaves the field
    // so the station takes the value.
    campo->selectAll();
    digita(campo, QString::number(valor));
    tecla(campo, Qt::Key_Tab);
}

QSet<QString> Turno::numerosDoResumo() const {
    QSet<QString> n;
    auto* grade = controle<QTableView>("DBCtrlGrid1");
    if (!grade || !grade->model()) return n;
    const QAbstractItemModel* m = grade->model();
    // Takes the first column of every summary row, trimmed. Duplicate numbers collapse in the set,
    // and a missing grid or model gives an empty set.
    for (int i = 0; i < m->rowCount(); ++i) n.insert(m->data(m->index(i, 0)).toString().trimmed());
    return n;
}

// The station's status bar says when labels are still to come.
bool Turno::imprimindo() const {
    auto* l = controle<QLabel>("lblImpressora");
    // Looks for the lowercase text "imprimindo" exactly as written.
    return l && l->text().contains(QStringLiteral("imprimindo"));
}

void Turno::Comeca(QWidget* estacao, std::function<void()> fim) {
    estacao_ = estacao;
    fim_ = std::move(fim);
    rodando_ = true;
    relogio_.start();
    // The scale is emptied before the first step.
    balanca_(QStringLiteral("vazia:1"));
    vai(Etapa::Producao);
    // Steps run 5 ms apart, and the first one presses production start.
    timer_.start(5);
}

void Turno::vai(Etapa e) {
    etapa_ = e;
    // desde_ marks when the stage was entered; every stage time-out is measured from it.
    desde_ = relogio_.elapsed();
}

void Turno::esvazia() {
    // Sends an empty scale, then waits in Esvazia until the station sees the scale empty.
    balanca_(QStringLiteral("vazia:1"));
    vai(Etapa::Esvazia);
}

void Turno::nota(const QString& texto) {
    r_.notas << texto;
    relata_(QStringLiteral("shift: note: %1").arg(texto));
}

// An empty reason ends the shift as complete; any other reason marks it interrupted.
void Turno::termina(const QString& motivo) {
    timer_.stop();
    if (!motivo.isEmpty()) {
        r_.interrompido = true;
        r_.motivo = motivo;
    }
    rodando_ = false;
    etapa_ = Etapa::Fim;
    // The callback is moved out and cleared before it runs, so a second termina reached from
    // inside it cannot call it again.
    if (fim_) {
        auto f = std::move(fim_);
        fim_ = nullptr;
        f();
    }
}

void Turno::Interrompe(const QString& motivo) {
    // Ignored once the shift has ended, so the first reason is the one kept.
    if (rodando_) termina(motivo);
}

void Turno::Janela(const QString& texto, bool respondida) {
    // Windows seen before Comeca or after the end are not counted.
    if (!rodando_) return;
    ++r_.janelas;
    if (respondida) ++r_.respondidas;
    r_.mensagens << texto;
    // A window that opens while a box is being confirmed or printed belongs to that box.
    if (etapa_ == Etapa::EsperaFim && !confirmacoes_.empty()) confirmacoes_.back().mensagens << texto;
    // Any window that opens while a product is awaited is taken as its refusal; EsperaProduto
    // checks this flag.
    if (etapa_ == Etapa::EsperaProduto) produtoRecusado_ = true;
    QString t = texto;
    // Line breaks become spaces so each message is reported on one line.
    relata_(QStringLiteral("shift: station message \"%1\"").arg(t.replace(u'\r', u' ').replace(u'\n', u' ')));
}

void Turno::Trabalho(long numero, qint64 us) {
    // Arrivals are only queued here; EsperaFim reads the first one after the confirmation.
    chegadas_.emplace_back(numero, us);
}

void Turno::Descartado(long numero) {
    relata_(QStringLiteral("shift: the printer dropped job %1").arg(numero));
}

void Turno::passo() {
    // If the station form is destroyed, the shift ends with that reason.
    if (!estacao_) return termina(QStringLiteral("the station form closed"));
    // A window open over the station waits for the driver to read and answer it.
    if (QWidget* m = QApplication::activeModalWidget(); m && m != estacao_.data()) return;
    const qint64 passou = relogio_.elapsed() - desde_;
    auto* edit2 = controle<QLineEdit>("Edit2");
    auto* confirma = controle<QAbstractButton>("BitBtn3");
    auto* bruto = controle<QLabel>("lblPesoBruto");
    auto* descricao = controle<QLabel>("Label5");
    // Every stage needs all four controls, and any missing one ends the shift.
    if (!edit2 || !confirma || !bruto || !descricao)
        return termina(QStringLiteral("the station form lacks its controls"));
    switch (etapa_) {
        case Etapa::Producao: {
            auto* producao = controle<QAbstractButton>("B_Producao");
            if (!producao || !producao->isEnabled())
                return termina(QStringLiteral("production start is disabled"));
            relata_(QStringLiteral("shift: production start"));
            // click runs the station's handler synchronously, so the product field can be checked
            // right after.
            producao->click();
            if (!edit2->isEnabled())
                return termina(QStringLiteral("production did not start (product entry disabled)"));
            r_.producao = true;
            linha_ = 0;
            return vai(Etapa::Linha);
        }
        case Etapa::Linha: {
            // Calling termina with no reason means the shift completed all its lines.
            if (linha_ >= linhas_.size()) return termina();
            const LinhaTurno& l = linhas_[linha_];
            if (l.tipo == LinhaTurno::Tipo::Impressora) {
                relata_(QStringLiteral("shift: printer: %1").arg(l.comando));
                // Printer and answer lines take one step each and wait for nothing. Nothing
                // happens when their callback is not set.
                if (impressora_) impressora_(l.comando);
                ++linha_;
                return;
            }
            if (l.tipo == LinhaTurno::Tipo::Resposta) {
                relata_(QStringLiteral("shift: windows answered: %1").arg(l.comando));
                if (resposta_) resposta_(l.comando);
                ++linha_;
                return;
            }
            caixa_ = 0;
            // When the code matches the product entered last, that product is still in the field.
            // Its boxes go on without entering the code again; only the optional counts are set.
            if (produtoAtual_ == l.codigo) {
                relata_(QStringLiteral("shift: product %1 goes on (%2 boxes of %3 kg)")
                            .arg(l.codigo)
                            .arg(l.caixas)
                            .arg(l.peso, 0, 'f', 3));
                if (l.pecas >= 0) campoNumerico("AdrockSpinEdit1", l.pecas);
                if (l.varas >= 0) campoNumerico("edtVaras", l.varas);
                return vai(Etapa::Caixa);
            }
            if (!edit2->isEnabled()) {
                // The station went idle (a refused product): the operator starts production again.
                auto* producao = controle<QAbstractButton>("B_Producao");
                if (producao && producao->isEnabled()) {
                    nota(QStringLiteral("the product field was disabled: F1 Produção pressed again"));
                    producao->click();
                }
                // The shift ends if the field stays disabled even after production start, or if
                // production start was not available.
                if (!edit2->isEnabled()) return termina(QStringLiteral("the product field stays disabled"));
            }
            relata_(QStringLiteral("shift: product %1 %2 (%3 boxes of %4 kg)")
                        .arg(l.codigo, l.lido ? QStringLiteral("scanned") : QStringLiteral("typed"))
                        .arg(l.caixas)
                        .arg(l.peso, 0, 'f', 3));
            // The flag is cleared and the description saved before the code goes in, so a window
            // or a changed description afterwards is attributed to this product.
            produtoRecusado_ = false;
            descricaoAntes_ = descricao->text();
            vai(Etapa::EsperaProduto);
            edit2->setFocus();
            edit2->clear();
            if (l.lido) {
                // A keyboard bar-code reader: the characters in quick succession, then Enter.
                digita(edit2, l.codigo);
            } else {
                // A typed code is set all at once and a scanned code key by key; in both cases
                // Return submits it.
                edit2->setText(l.codigo);
            }
            tecla(edit2, Qt::Key_Return, QStringLiteral("\r"));
            return;
        }
        case Etapa::EsperaProduto: {
            const LinhaTurno& l = linhas_[linha_];
            // In when the station shows its description: a new one, or the one this code showed before.
            const QString agora = descricao->text().trimmed();
            // If the description was "A" and now reads "B", the product is in. When the same code
            // as last time goes in again and the station shows the same description it showed
            // before, that also counts, since the station has nothing new to show.
            const bool entrou =
                !agora.isEmpty() && (agora != descricaoAntes_.trimmed() ||
                                     (l.codigo == ultimoCodigo_ && agora == ultimaDescricao_));
            if (entrou) {
                produtoAtual_ = l.codigo;
                ultimoCodigo_ = l.codigo;
                ultimaDescricao_ = agora;
                if (l.pecas >= 0) campoNumerico("AdrockSpinEdit1", l.pecas);
                if (l.varas >= 0) campoNumerico("edtVaras", l.varas);
                return vai(Etapa::Caixa);
            }
            // A refusal counts only while the description shows nothing new. The line's boxes are
            // then skipped and produtoAtual_ is cleared, so the next line enters its code again.
            if (produtoRecusado_) {
                relata_(QStringLiteral("shift: product %1 refused; its %2 boxes are not weighed")
                            .arg(l.codigo)
                            .arg(l.caixas));
                produtoAtual_.clear();
                ++linha_;
                return vai(Etapa::Linha);
            }
            // If nothing happens within 10 s, a divergence is recorded and the line is skipped the
            // same way.
            if (passou > kEsperaProdutoMs) {
                r_.divergencias << QStringLiteral(
                                       "product %1 (line %2) was neither entered nor refused within %3 s")
                                       .arg(l.codigo)
                                       .arg(l.numeroLinha)
                                       .arg(kEsperaProdutoMs / 1000);
                produtoAtual_.clear();
                ++linha_;
                return vai(Etapa::Linha);
            }
            return;
        }
        case Etapa::Caixa: {
            const LinhaTurno& l = linhas_[linha_];
            // The line is done after its last box. caixa_ counts boxes tried, including those
            // recorded as never ready.
            if (caixa_ >= l.caixas) {
                ++linha_;
                return vai(Etapa::Linha);
            }
            const QString kg = QString::number(l.peso, 'f', 3);
            // The box comes onto the scale through a light, unsteady reading: that arms the weighing (a
            // weight above the product's least box would be the previous box still on the scale).
            balanca_(QStringLiteral("vazia:2,oscilando:1.000:1,estabilizando:%1:3,estavel:%1:1").arg(kg));
            return vai(Etapa::EsperaPronta);
        }
        case Etapa::EsperaPronta: {
            const LinhaTurno& l = linhas_[linha_];
            const auto w = pesoDaLegenda(bruto->text());
            // A box is ready when F5 is enabled, the gross caption is within half a gram of the
            // line's weight (20.340 for 20.34, for example) and no earlier labels are still
            // printing.
            if (confirma->isEnabled() && w && std::fabs(*w - l.peso) < 0.0005 && !imprimindo()) {
                // The arrival count, the summary and the time are taken before F5, so the arrivals
                // and box numbers that F5 brings can be told apart afterwards.
                trabalhosAntes_ = chegadas_.size();
                resumoAntes_ = numerosDoResumo();
                confirmouUs_ = agoraUs();
                ++r_.confirmadas;
                ConfirmacaoTurno c;
                c.indice = r_.confirmadas;
                c.produto = l.codigo;
                c.peso = l.peso;
                // The net weight the operator confirms, as the station shows it (with a standard weight too:
                // its editor holds the gross weight, the nominal net weight plus the tare).
                if (auto* liquido = controle<QLabel>("lblPesoLiq"))
                    c.liquido = pesoDaLegenda(liquido->text()).value_or(-1);
                confirmacoes_.push_back(c);
                // Windows from here on belong to this box.
                vai(Etapa::EsperaFim);
                tecla(edit2, Qt::Key_F5);
                // These are the box numbers that are new in the summary after F5;
                // NumeroDaConfirmacao picks the one recorded.
                const QStringList novos = (numerosDoResumo() - resumoAntes_).values();
                confirmacoes_.back().numero = NumeroDaConfirmacao(novos);
                if (novos.size() > 1)
                    nota(QStringLiteral(
                             "confirmation %1 showed %2 new box numbers (the summary was reloaded); "
                             "its box is taken to be the last, %3")
                             .arg(c.indice)
                             .arg(novos.size())
                             .arg(confirmacoes_.back().numero));
                return;
            }
            // After 15 s without becoming ready, the box is recorded as a divergence with what the
            // station showed, and then skipped.
            if (passou > kEsperaProntaMs) {
                r_.divergencias << QStringLiteral(
                                       "box %1 of product %2 (%3 kg) never ready: gross %4, F5 %5%6")
                                       .arg(caixa_ + 1)
                                       .arg(l.codigo)
                                       .arg(l.peso, 0, 'f', 3)
                                       .arg(bruto->text(),
                                            confirma->isEnabled() ? QStringLiteral("enabled")
                                                                  : QStringLiteral("disabled"),
                                            imprimindo() ? QStringLiteral(", still printing") : QString());
                ++caixa_;
                return esvazia();
            }
            return;
        }
        case Etapa::EsperaFim: {
            // The box's run has made (or cancelled) all its labels.
            if (imprimindo()) {
                // If the labels are still printing 120 s after the confirmation, this is recorded
                // as a divergence and the box is left behind.
                if (passou > kEsperaFimMs) {
                    r_.divergencias << QStringLiteral(
                                           "the labels of confirmation %1 were still printing after %2 s")
                                           .arg(confirmacoes_.back().indice)
                                           .arg(kEsperaFimMs / 1000);
                    ++caixa_;
                    return esvazia();
                }
                return;
            }
            // Time to the first label is the first arrival after F5 minus the confirmation time,
            // in ms: 1,250,000 us to 1,480,000 us gives 230 ms. A box with no arrival adds no
            // time.
            if (chegadas_.size() > trabalhosAntes_)
                r_.temposMs.push_back(static_cast<double>(chegadas_[trabalhosAntes_].second - confirmouUs_) /
                                      1000.0);
            ++caixa_;
            return esvazia();
        }
        case Etapa::Esvazia: {
            // The box comes off; the next one goes on once the station has seen the scale empty.
            const auto w = pesoDaLegenda(bruto->text());
            // The next box goes on once the gross caption reads zero and F5 is disabled, or after
            // 3 s in any case.
            if ((w && std::fabs(*w) < 0.0005 && !confirma->isEnabled()) || passou > 3000)
                return vai(Etapa::Caixa);
            return;
        }
        case Etapa::Fim:
            return;
    }
}

// ---- after the shift -------------------------------------------------------------------------------------

void Turno::Pasta(const QString& pastaEtiquetas) {
    pasta_ = pastaEtiquetas;
    // Records the highest job number already in the folder, so Confere counts only jobs written
    // after it; this must be called before the shift runs.
    trabalhoInicial_ = ultimoTrabalho(pastaEtiquetas);
}

// idAntes is the highest box id before the shift. Rows above it belong to this shift, and rows at
// or below it hold the boxes listed at the start.
void Turno::Confere(zdb::Connection& c, const QString& estacao, double idAntes) {
    const QString p1 = c.placeholder(1), p2 = c.placeholder(2);
    std::vector<CaixaTurno> caixas;
    // Every box of this station after idAntes. A box expects 2 labels when its item has an active
    // secondary layout, and 1 otherwise.
    const auto linhas = c.execute(
        QStringLiteral(
            "SELECT l.id_lote_entrada, l.numero_caixa, l.peso, "
            "CASE WHEN EXISTS (SELECT 1 FROM zorva_pcp.item_tabela_pcp i JOIN zorva_ven.layout_exp le ON "
            "le.id_layout_exp = i.id_layout_exp_secundario WHERE i.id_item_tabela_pcp = "
            "l.id_item_tabela_pcp AND le.ativo = 1) THEN 2 ELSE 1 END "
            "FROM zorva_pcp.lote_entrada l WHERE upper(l.nome_terminal) = upper(%1) AND "
            "l.id_lote_entrada > %2")
            .arg(p1, p2),
        {zdb::Value(estacao), zdb::Value(idAntes)});
    for (const auto& row : linhas.rows) {
        CaixaTurno x;
        x.id = row.at(0).toDouble();
        x.numero = row.at(1).toString();
        x.peso = row.at(2).toDouble();
        x.etiquetasEsperadas = static_cast<int>(row.at(3).toInt());
        caixas.push_back(x);
    }
    // Cancelled boxes come from their own table and are added marked as cancelled, with their
    // reason.
    const auto canceladas = c.execute(
        QStringLiteral("SELECT id_lote_entrada, numero_caixa, peso, motivo FROM "
                       "zorva_pcp.lote_entrada_cancelado WHERE upper(nome_terminal) = upper(%1) AND "
                       "id_lote_entrada > %2")
            .arg(p1, p2),
        {zdb::Value(estacao), zdb::Value(idAntes)});
    for (const auto& row : canceladas.rows) {
        CaixaTurno x;
        x.id = row.at(0).toDouble();
        x.numero = row.at(1).toString();
        x.peso = row.at(2).toDouble();
        x.cancelada = true;
        x.motivo = row.at(3).toString();
        caixas.push_back(x);
    }
    // The boxes listed at the start without their label: what became of each (printed again, cancelled, or
    // left as it was).
    for (const PendenteTurno& p : pendentes_) {
        // For each box number listed at the start, only the first row returned is used.
        const auto l = c.execute(
            QStringLiteral(
                "SELECT l.id_lote_entrada, l.peso, COALESCE(l.etiqueta_impressa, 0), "
                "COALESCE(l.cancelado, 0), (SELECT max(x.motivo) FROM zorva_pcp.lote_entrada_cancelado x "
                "WHERE x.id_lote_entrada = l.id_lote_entrada) FROM zorva_pcp.lote_entrada l "
                "WHERE upper(l.nome_terminal) = upper(%1) AND l.numero_caixa = %2 AND "
                "l.id_lote_entrada <= %3")
                .arg(p1, p2, c.placeholder(3)),
            {zdb::Value(estacao), zdb::Value(p.numero), zdb::Value(idAntes)});
        if (l.rows.empty()) {
            r_.divergencias
                << QStringLiteral("box %1, listed without its label at the start, has no row").arg(p.numero);
            continue;
        }
        const auto& row = l.rows.at(0);
        CaixaTurno x;
        x.pendente = true;
        x.id = row.at(0).toDouble();
        x.numero = p.numero;
        x.peso = row.at(1).toDouble();
        x.cancelada = row.at(3).toInt() == 1;
        x.motivo = row.at(4).isNull() ? QString() : row.at(4).toString();
        // A pending box expects one label only when it is not cancelled and its printed flag is
        // now 1.
        x.etiquetasEsperadas = !x.cancelada && row.at(2).toInt() == 1 ? 1 : 0;
        caixas.push_back(x);
    }
    // The pallets the shift's boxes went on; a pallet only this shift's boxes filled must have its label
    // here.
    std::vector<PalletTurno> pallets;
    // For each pallet the shift's boxes went on, the query returns its state and a count of its
    // boxes from other stations or from before the shift. A count of zero means only this shift
    // filled it.
    const auto ps = c.execute(
        QStringLiteral(
            "SELECT p.id_pallet, p.situacao, (SELECT count(*) FROM zorva_pcp.lote_entrada x WHERE "
            "x.id_pallet = "
            "p.id_pallet AND (upper(x.nome_terminal) <> upper(%1) OR x.id_lote_entrada <= %2)) FROM "
            "zorva_pcp.pallet p WHERE p.id_pallet IN (SELECT l.id_pallet FROM zorva_pcp.lote_entrada l WHERE "
            "upper(l.nome_terminal) = upper(%1) AND l.id_lote_entrada > %2)")
            .arg(p1, p2),
        {zdb::Value(estacao), zdb::Value(idAntes)});
    for (const auto& row : ps.rows) {
        PalletTurno p;
        p.numero = NumeroPallet(row.at(0).toDouble());
        // State "C" counts as closed.
        p.fechado = row.at(1).toString() == u"C";
        p.so = row.at(2).toInt() == 0;
        pallets.push_back(p);
    }
    // The jobs of this shift: every job file after the ones the folder held before it.
    std::vector<TrabalhoTurno> trabalhos;
    int descartados = 0;
    static const QRegularExpression re(QStringLiteral("^job-(\\d+)\\.(prn|drop)$"));
    // Files are taken in name order, and jobs at or below the starting number are skipped. .drop
    // files are only counted, while .prn files are read whole.
    for (const QString& f : QDir(pasta_).entryList(QDir::Files, QDir::Name)) {
        const auto m = re.match(f);
        if (!m.hasMatch() || m.captured(1).toLong() <= trabalhoInicial_) continue;
        if (m.captured(2) == u"drop") {
            ++descartados;
            continue;
        }
        QFile arquivo(QDir(pasta_).filePath(f));
        // An unreadable file is recorded as a divergence, and the check goes on.
        if (!arquivo.open(QIODevice::ReadOnly)) {
            r_.divergencias << QStringLiteral("job file %1 cannot be read").arg(f);
            continue;
        }
        trabalhos.push_back({m.captured(1).toLong(), arquivo.readAll()});
    }
    // Everything gathered goes to ConferirTurno, which fills r_.
    ConferirTurno(confirmacoes_, std::move(caixas), trabalhos, descartados, r_, pallets);
}
