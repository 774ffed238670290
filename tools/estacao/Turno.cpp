#include "Turno.h"

#include "db/Connection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace {
constexpr qint64 kEsperaProdutoMs = 10000;
constexpr qint64 kEsperaProntaMs = 15000;
constexpr qint64 kEsperaEtiquetaMs = 20000;

QString escapa(QString s) {
    return s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

QString desfaz(const QString& s) {
    QString r;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar c = s[++i];
            r += c == u'r' ? QChar(u'\r') : c == u'n' ? QChar(u'\n') : c;
        } else {
            r += s[i];
        }
    }
    return r;
}

// A weight caption ("12.340", "12,340") as a number; nullopt when it is not one.
std::optional<double> pesoDaLegenda(QString t) {
    t = t.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}
}  // namespace

std::optional<std::vector<LinhaTurno>> LerTurno(const QString& texto, QString* erro) {
    std::vector<LinhaTurno> linhas;
    const QStringList todas = texto.split(QLatin1Char('\n'));
    for (int i = 0; i < todas.size(); ++i) {
        const QString l = todas[i].trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        const QStringList c = l.split(QRegularExpression(QStringLiteral("\\s+")));
        auto falha = [&](const QString& porque) {
            if (erro) *erro = QStringLiteral("line %1: %2").arg(i + 1).arg(porque);
            return std::nullopt;
        };
        if (c.size() < 3 || c.size() > 4)
            return falha(QStringLiteral("expected: code weight boxes [digitado|lido]"));
        LinhaTurno t;
        t.numeroLinha = i + 1;
        t.codigo = c[0];
        bool ok = false;
        t.peso = QString(c[1]).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || t.peso < 0 || t.peso > 999.999)
            return falha(QStringLiteral("invalid weight \"%1\"").arg(c[1]));
        t.caixas = c[2].toInt(&ok);
        if (!ok || t.caixas < 1 || t.caixas > 100000)
            return falha(QStringLiteral("invalid box count \"%1\"").arg(c[2]));
        if (c.size() == 4) {
            if (c[3] == u"lido")
                t.lido = true;
            else if (c[3] != u"digitado")
                return falha(QStringLiteral("\"%1\": digitado or lido").arg(c[3]));
        }
        linhas.push_back(t);
    }
    if (linhas.empty()) {
        if (erro) *erro = QStringLiteral("no product in the shift");
        return std::nullopt;
    }
    return linhas;
}

double Percentil(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank.
    const auto k = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(k, 1, v.size()) - 1];
}

// ---- results ---------------------------------------------------------------------------------------------

QStringList ResultadoTurno::Linhas() const {
    QStringList l;
    l << QStringLiteral(
             "turno confirmadas=%1 recusas=%2 caixas=%3 canceladas=%4 etiquetas=%5 conferidas=%6 "
             "duplicadas=%7 interrompido=%8")
             .arg(confirmadas)
             .arg(recusas)
             .arg(caixas)
             .arg(canceladas)
             .arg(etiquetas)
             .arg(conferidas)
             .arg(duplicadas)
             .arg(interrompido ? 1 : 0);
    QStringList t;
    for (double v : temposMs) t << QString::number(v, 'f', 3);
    l << QStringLiteral("turno tempos=") + t.join(QLatin1Char(','));
    for (const QString& m : mensagens) l << QStringLiteral("turno mensagem=") + escapa(m);
    for (const QString& d : divergencias) l << QStringLiteral("turno divergencia=") + escapa(d);
    if (!motivo.isEmpty()) l << QStringLiteral("turno motivo=") + escapa(motivo);
    return l;
}

std::optional<ResultadoTurno> ResultadoTurno::DeLinhas(const QStringList& linhas) {
    ResultadoTurno r;
    bool resumo = false;
    for (const QString& l : linhas) {
        if (l.startsWith(QStringLiteral("turno confirmadas="))) {
            resumo = true;
            for (const QString& par : l.mid(6).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString k = par.section(QLatin1Char('='), 0, 0);
                const int v = par.section(QLatin1Char('='), 1).toInt();
                if (k == u"confirmadas") r.confirmadas = v;
                if (k == u"recusas") r.recusas = v;
                if (k == u"caixas") r.caixas = v;
                if (k == u"canceladas") r.canceladas = v;
                if (k == u"etiquetas") r.etiquetas = v;
                if (k == u"conferidas") r.conferidas = v;
                if (k == u"duplicadas") r.duplicadas = v;
                if (k == u"interrompido") r.interrompido = v != 0;
            }
        } else if (l.startsWith(QStringLiteral("turno tempos="))) {
            for (const QString& t : l.mid(13).split(QLatin1Char(','), Qt::SkipEmptyParts))
                r.temposMs.push_back(t.toDouble());
        } else if (l.startsWith(QStringLiteral("turno mensagem="))) {
            r.mensagens << desfaz(l.mid(15));
        } else if (l.startsWith(QStringLiteral("turno divergencia="))) {
            r.divergencias << desfaz(l.mid(18));
        } else if (l.startsWith(QStringLiteral("turno motivo="))) {
            r.motivo = desfaz(l.mid(13));
        }
    }
    if (!resumo) return std::nullopt;
    return r;
}

ResultadoTurno ResultadoTurno::Soma(const std::vector<ResultadoTurno>& partes) {
    ResultadoTurno s;
    for (const ResultadoTurno& p : partes) {
        s.confirmadas += p.confirmadas;
        s.recusas += p.recusas;
        s.caixas += p.caixas;
        s.canceladas += p.canceladas;
        s.etiquetas += p.etiquetas;
        s.conferidas += p.conferidas;
        s.duplicadas += p.duplicadas;
        s.interrompido = s.interrompido || p.interrompido;
        s.temposMs.insert(s.temposMs.end(), p.temposMs.begin(), p.temposMs.end());
        s.mensagens << p.mensagens;
        s.divergencias << p.divergencias;
        if (!p.motivo.isEmpty()) s.motivo = p.motivo;
    }
    return s;
}

QStringList ResultadoTurno::Relatorio(const QString& titulo) const {
    QStringList l;
    l << QStringLiteral(
             "%1: %2 boxes confirmed; %3 box rows recorded, %4 cancelled; %5 labels captured, %6 "
             "showing their own box number and net weight; %7 duplicated box numbers; %8 messages")
             .arg(titulo)
             .arg(confirmadas)
             .arg(caixas)
             .arg(canceladas)
             .arg(etiquetas)
             .arg(conferidas)
             .arg(duplicadas)
             .arg(recusas);
    if (!temposMs.empty())
        l << QStringLiteral("%1: confirmation to printer: median %2 ms, p99 %3 ms, max %4 ms (%5 labels)")
                 .arg(titulo)
                 .arg(Percentil(temposMs, 50), 0, 'f', 1)
                 .arg(Percentil(temposMs, 99), 0, 'f', 1)
                 .arg(*std::max_element(temposMs.begin(), temposMs.end()), 0, 'f', 1)
                 .arg(temposMs.size());
    std::map<QString, int> vezes;
    for (const QString& m : mensagens) ++vezes[m];
    for (const auto& [m, n] : vezes)
        l << QStringLiteral("%1: message (%2x): \"%3\"").arg(titulo).arg(n).arg(escapa(m));
    for (const QString& d : divergencias) l << QStringLiteral("%1: MISMATCH: %2").arg(titulo, d);
    if (interrompido) l << QStringLiteral("%1: the shift stopped: %2").arg(titulo, motivo);
    return l;
}

// ---- the shift -----------------------------------------------------------------------------------------

Turno::Turno(std::vector<LinhaTurno> linhas, Balanca balanca, Relata relata)
    : linhas_(std::move(linhas)), balanca_(std::move(balanca)), relata_(std::move(relata)) {
    connect(&timer_, &QTimer::timeout, this, &Turno::passo);
}

qint64 Turno::agoraUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <class T>
T* Turno::controle(const char* nome) const {
    return estacao_ ? estacao_->findChild<T*>(QString::fromLatin1(nome)) : nullptr;
}

void Turno::tecla(QWidget* alvo, int k, const QString& texto) {
    if (!alvo) return;
    QKeyEvent p(QEvent::KeyPress, k, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &p);
    QKeyEvent s(QEvent::KeyRelease, k, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &s);
}

void Turno::Comeca(QWidget* estacao, std::function<void()> fim) {
    estacao_ = estacao;
    fim_ = std::move(fim);
    rodando_ = true;
    relogio_.start();
    balanca_(QStringLiteral("vazia:1"));
    vai(Etapa::Producao);
    timer_.start(5);
}

void Turno::vai(Etapa e) {
    etapa_ = e;
    desde_ = relogio_.elapsed();
}

void Turno::esvazia() {
    balanca_(QStringLiteral("vazia:1"));
    vai(Etapa::Esvazia);
}

void Turno::termina(const QString& motivo) {
    timer_.stop();
    if (!motivo.isEmpty()) {
        r_.interrompido = true;
        r_.motivo = motivo;
    }
    rodando_ = false;
    etapa_ = Etapa::Fim;
    for (const auto& [numero, us] : chegadas_) r_.trabalhos.push_back(numero);
    if (fim_) {
        auto f = std::move(fim_);
        fim_ = nullptr;
        f();
    }
}

void Turno::Mensagem(const QString& texto) {
    if (!rodando_) return;
    ++r_.recusas;
    r_.mensagens << texto;
    relata_(QStringLiteral("shift: message \"%1\"").arg(escapa(texto)));
}

void Turno::Trabalho(long numero, qint64 us) {
    chegadas_.emplace_back(numero, us);
}

void Turno::passo() {
    if (!estacao_) return termina(QStringLiteral("the station form closed"));
    // A message window open over the station waits for the driver to read and close it.
    if (QWidget* m = QApplication::activeModalWidget(); m && m != estacao_.data()) return;
    const qint64 passou = relogio_.elapsed() - desde_;
    auto* edit2 = controle<QLineEdit>("Edit2");
    auto* confirma = controle<QAbstractButton>("BitBtn3");
    auto* bruto = controle<QLabel>("lblPesoBruto");
    auto* descricao = controle<QLabel>("Label5");
    if (!edit2 || !confirma || !bruto) return termina(QStringLiteral("the station form lacks its controls"));
    switch (etapa_) {
        case Etapa::Producao: {
            auto* producao = controle<QAbstractButton>("B_Producao");
            if (!producao || !producao->isEnabled())
                return termina(QStringLiteral("production start is disabled"));
            relata_(QStringLiteral("shift: production start"));
            producao->click();
            if (!edit2->isEnabled())
                return termina(QStringLiteral("production did not start (product entry disabled)"));
            linha_ = 0;
            caixa_ = 0;
            return vai(Etapa::Produto);
        }
        case Etapa::Produto: {
            if (linha_ >= linhas_.size()) return termina();
            const LinhaTurno& l = linhas_[linha_];
            if (produtoAtual_ == l.codigo) return vai(Etapa::Caixa);
            relata_(QStringLiteral("shift: product %1 %2 (%3 boxes of %4 kg)")
                        .arg(l.codigo, l.lido ? QStringLiteral("scanned") : QStringLiteral("typed"))
                        .arg(l.caixas)
                        .arg(l.peso, 0, 'f', 3));
            mensagensAntes_ = r_.recusas;
            edit2->setFocus();
            edit2->clear();
            if (l.lido) {
                // A keyboard bar-code reader: the characters in quick succession, then Enter.
                for (const QChar ch : l.codigo) tecla(edit2, ch.unicode(), QString(ch));
            } else {
                edit2->setText(l.codigo);
            }
            tecla(edit2, Qt::Key_Return, QStringLiteral("\r"));
            return vai(Etapa::EsperaProduto);
        }
        case Etapa::EsperaProduto: {
            const LinhaTurno& l = linhas_[linha_];
            if (r_.recusas > mensagensAntes_) {
                relata_(QStringLiteral("shift: product %1 refused; its %2 boxes are skipped")
                            .arg(l.codigo)
                            .arg(l.caixas));
                produtoAtual_.clear();
                ++linha_;
                return vai(Etapa::Produto);
            }
            if (descricao && !descricao->text().trimmed().isEmpty()) {
                produtoAtual_ = l.codigo;
                caixa_ = 0;
                return vai(Etapa::Caixa);
            }
            if (passou > kEsperaProdutoMs) {
                r_.mensagens << QStringLiteral("(product %1 not entered within %2 s)")
                                    .arg(l.codigo)
                                    .arg(kEsperaProdutoMs / 1000);
                ++r_.recusas;
                ++linha_;
                return vai(Etapa::Produto);
            }
            return;
        }
        case Etapa::Caixa: {
            const LinhaTurno& l = linhas_[linha_];
            if (caixa_ >= l.caixas) {
                ++linha_;
                return vai(Etapa::Produto);
            }
            const QString kg = QString::number(l.peso, 'f', 3);
            // The box comes onto the scale through a light, unsteady reading: that arms the weighing (a
            // weight above the product's least box would be the previous box still on the scale).
            balanca_(QStringLiteral("vazia:2,oscilando:1.000:1,estabilizando:%1:3,estavel:%1:1").arg(kg));
            mensagensAntes_ = r_.recusas;
            return vai(Etapa::EsperaPronta);
        }
        case Etapa::EsperaPronta: {
            const LinhaTurno& l = linhas_[linha_];
            const auto w = pesoDaLegenda(bruto->text());
            if (confirma->isEnabled() && w && std::fabs(*w - l.peso) < 0.0005) {
                trabalhosAntes_ = chegadas_.size();
                mensagensAntes_ = r_.recusas;
                confirmouUs_ = agoraUs();
                ++r_.confirmadas;
                tecla(edit2, Qt::Key_F5);
                return vai(Etapa::EsperaEtiqueta);
            }
            if (passou > kEsperaProntaMs) {
                r_.mensagens << QStringLiteral("(box of %1 kg not ready within %2 s; gross shows %3)")
                                    .arg(l.peso, 0, 'f', 3)
                                    .arg(kEsperaProntaMs / 1000)
                                    .arg(bruto->text());
                ++r_.recusas;
                ++caixa_;
                return esvazia();
            }
            return;
        }
        case Etapa::EsperaEtiqueta: {
            if (chegadas_.size() > trabalhosAntes_) {
                r_.temposMs.push_back(static_cast<double>(chegadas_[trabalhosAntes_].second - confirmouUs_) /
                                      1000.0);
                ++caixa_;
                return esvazia();
            }
            if (r_.recusas > mensagensAntes_ || passou > kEsperaEtiquetaMs) {
                if (r_.recusas == mensagensAntes_) {
                    r_.mensagens << QStringLiteral("(no label within %1 s)").arg(kEsperaEtiquetaMs / 1000);
                    ++r_.recusas;
                }
                ++caixa_;
                return esvazia();
            }
            return;
        }
        case Etapa::Esvazia: {
            // The box comes off; the next one goes on once the station has seen the scale empty.
            const auto w = pesoDaLegenda(bruto->text());
            if ((w && std::fabs(*w) < 0.0005 && !confirma->isEnabled()) || passou > 3000)
                return vai(Etapa::Caixa);
            return;
        }
        case Etapa::Fim:
            return;
    }
}

// ---- after the shift -------------------------------------------------------------------------------------

void Turno::Confere(zdb::Connection& c, const QString& estacao, double idAntes,
                    const QString& pastaEtiquetas) {
    const QString p1 = c.placeholder(1), p2 = c.placeholder(2);
    const auto caixas =
        c.execute(QStringLiteral("SELECT numero_caixa, peso FROM zorva_pcp.lote_entrada WHERE "
                                 "upper(nome_terminal) = upper(%1) AND id_lote_entrada > %2 "
                                 "ORDER BY id_lote_entrada")
                      .arg(p1, p2),
                  {zdb::Value(estacao), zdb::Value(idAntes)});
    const auto canceladas =
        c.execute(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada_cancelado WHERE "
                                 "upper(nome_terminal) = upper(%1) AND id_lote_entrada > %2")
                      .arg(p1, p2),
                  {zdb::Value(estacao), zdb::Value(idAntes)});
    r_.caixas = static_cast<int>(caixas.rows.size());
    r_.canceladas = canceladas.rows.at(0).at(0).toInt();
    std::vector<std::pair<long, QString>> jobs;
    for (long n : r_.trabalhos) {
        QFile f(QDir(pastaEtiquetas).filePath(QStringLiteral("job-%1.prn").arg(n, 4, 10, QLatin1Char('0'))));
        if (f.open(QIODevice::ReadOnly))
            jobs.emplace_back(n, QString::fromUtf8(f.readAll()));
        else
            r_.divergencias << QStringLiteral("job %1 cannot be read").arg(n);
    }
    r_.etiquetas = static_cast<int>(r_.trabalhos.size());
    std::set<QString> vistos;
    for (const auto& row : caixas.rows) {
        const QString numero = row.at(0).toString();
        const double peso = row.at(1).toDouble();
        if (!vistos.insert(numero).second) {
            ++r_.duplicadas;
            r_.divergencias << QStringLiteral("box number %1 recorded twice").arg(numero);
            continue;
        }
        std::vector<long> com;
        for (const auto& [n, texto] : jobs)
            if (texto.contains(numero)) com.push_back(n);
        if (com.size() != 1) {
            r_.divergencias << QStringLiteral("box %1 is on %2 labels").arg(numero).arg(com.size());
            continue;
        }
        const QString kg = QString::number(peso, 'f', 3);
        const QString texto =
            std::find_if(jobs.begin(), jobs.end(), [&](const auto& j) { return j.first == com[0]; })->second;
        if (texto.contains(kg) || texto.contains(QString(kg).replace(QLatin1Char('.'), QLatin1Char(','))))
            ++r_.conferidas;
        else
            r_.divergencias << QStringLiteral("the label of box %1 (job %2) lacks its net weight %3")
                                   .arg(numero)
                                   .arg(com[0])
                                   .arg(kg);
    }
}
