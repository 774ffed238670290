/*
 * Checks one station's shift against what it recorded and printed. ConferirTurno sorts the box
 * rows by id and ties each box to the confirmation whose shown number it follows. It splits each
 * print job into ^XA...^XZ blocks with EtiquetasDoTrabalho and matches each block to a box or
 * pallet by the number it prints, and box labels also by net weight. Counts go into a
 * ResultadoTurno, and every disagreement becomes one text in divergencias. Linhas and DeLinhas
 * carry a result as "turno ..." lines, escaping backslash, CR and LF so each entry stays on one
 * line; Soma adds up several results and Relatorio writes the human report.
 */
#include "ConferenciaTurno.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// Backslash is replaced first, so the backslashes added for CR and LF are not doubled again. A
// line break becomes backslash-n, and a backslash already in the text becomes two backslashes, so
// desfaz can tell the two apart.
QString escapa(QString s) {
    return s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// Reverses escapa in one left-to-right pass. After a backslash, r and n give CR and LF, and any
// other character, including a second backslash, stands for itself. A lone backslash at the very
// end is kept as it is.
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

// The number appears in the label as a number of its own: no digit right before or after it.
bool contemNumero(const QString& texto, const QString& numero) {
    // An empty number would match at every position, so it never counts as found.
    if (numero.isEmpty()) return false;
    // Every occurrence is tried, not just the first. In a label printing 12345 and later 345, the
    // search for 345 rejects the first hit (a digit before it) and accepts the second.
    for (qsizetype de = texto.indexOf(numero); de >= 0; de = texto.indexOf(numero, de + 1)) {
        const qsizetype fim = de + numero.size();
        const bool antes = de > 0 && texto[de - 1].isDigit();
        const bool depois = fim < texto.size() && texto[fim].isDigit();
        if (!antes && !depois) return true;
    }
    return false;
}

// The weight is written with exactly three decimals, so 12.5 is searched as 12.500, with either a
// point or a comma as decimal mark; a label printing only 12.5 does not match.
bool contemPeso(const QString& texto, double peso) {
    const QString kg = QString::number(peso, 'f', 3);
    return contemNumero(texto, kg) || contemNumero(texto, QString(kg).replace(u'.', u','));
}

// The counters of the machine-readable summary, by name.
struct Campo {
    // A pointer to an int member of ResultadoTurno, so one table drives writing, reading and
    // summing of every counter alike.
    const char* nome;
    int ResultadoTurno::*valor;
};
// The order here is the order of the pairs on the summary line. DeLinhas recognises that line by
// its leading "turno confirmadas=", so confirmadas has to stay first.
const Campo kCampos[] = {
    {"confirmadas", &ResultadoTurno::confirmadas},
    {"janelas", &ResultadoTurno::janelas},
    {"respondidas", &ResultadoTurno::respondidas},
    {"gravadas", &ResultadoTurno::gravadas},
    {"recusadas", &ResultadoTurno::recusadas},
    {"canceladas", &ResultadoTurno::canceladas},
    {"perdidas", &ResultadoTurno::perdidas},
    {"caixas", &ResultadoTurno::caixas},
    {"cancelamentos", &ResultadoTurno::cancelamentos},
    {"trabalhos", &ResultadoTurno::trabalhos},
    {"descartados", &ResultadoTurno::descartados},
    {"etiquetas", &ResultadoTurno::etiquetas},
    {"conferidas", &ResultadoTurno::conferidas},
    {"etiquetasPallet", &ResultadoTurno::etiquetasPallet},
    {"pendentes", &ResultadoTurno::pendentes},
    {"pendentesReimpressas", &ResultadoTurno::pendentesReimpressas},
    {"pendentesCanceladas", &ResultadoTurno::pendentesCanceladas},
};

}  // namespace

// Takes the vector by value, so the sort leaves the caller's order alone; an empty vector gives 0.
double Percentil(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank.
    const auto k = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(k, 1, v.size()) - 1];
}

QString NumeroPallet(double idPallet) {
    // Rounded to the nearest whole number and padded with zeros to at least eight digits, so
    // 1234.0 gives 00001234. A longer number is kept whole, not cut.
    return QStringLiteral("%1").arg(static_cast<qlonglong>(std::llround(idPallet)), 8, 10, QLatin1Char('0'));
}

QString NumeroDaConfirmacao(const QStringList& novos) {
    QString ultimo;
    for (const QString& n : novos) {
        // Numbers compared as numbers (a longer one is greater), a text that is no number last of all.
        const QString t = n.trimmed();
        // Leading zeros are stripped, keeping at least one digit, so that more digits means a
        // greater number and equal lengths compare in text order, which for digits is numeric
        // order. Among 98, 100 and 0099 the result is 100. On a tie the earlier entry stays, and
        // the returned text is the trimmed original with its zeros.
        QString a = t, b = ultimo;
        while (a.size() > 1 && a.startsWith(u'0')) a.remove(0, 1);
        while (b.size() > 1 && b.startsWith(u'0')) b.remove(0, 1);
        if (ultimo.isEmpty() || a.size() > b.size() || (a.size() == b.size() && a > b)) ultimo = t;
    }
    return ultimo;
}

QStringList EtiquetasDoTrabalho(const QByteArray& bytes, bool* incompleta) {
    // The bytes are read as UTF-8; ^XA and ^XZ are matched in either case, and static patterns are
    // compiled only once.
    const QString texto = QString::fromUtf8(bytes);
    QStringList etiquetas;
    if (incompleta) *incompleta = false;
    static const QRegularExpression inicio(QStringLiteral("\\^XA"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fim(QStringLiteral("\\^XZ"), QRegularExpression::CaseInsensitiveOption);
    qsizetype de = 0;
    for (;;) {
        const QRegularExpressionMatch a = inicio.match(texto, de);
        if (!a.hasMatch()) break;
        const QRegularExpressionMatch z = fim.match(texto, a.capturedEnd());
        // A label starting inside another one that has not ended: the first has no end.
        const QRegularExpressionMatch outro = inicio.match(texto, a.capturedEnd());
        // When no ^XZ follows at all, the scan stops and anything after is dropped. When another
        // ^XA comes before the next ^XZ, the scan restarts at that inner ^XA. For "^XA a ^XA b
        // ^XZ" only "^XA b ^XZ" is returned, and the flag is set.
        if (!z.hasMatch() || (outro.hasMatch() && outro.capturedStart() < z.capturedStart())) {
            if (incompleta) *incompleta = true;
            if (!z.hasMatch()) break;
            de = outro.capturedStart();
            continue;
        }
        // The label text keeps its ^XA and ^XZ markers; text between blocks is skipped.
        etiquetas << texto.mid(a.capturedStart(), z.capturedEnd() - a.capturedStart());
        de = z.capturedEnd();
    }
    return etiquetas;
}

void ConferirTurno(const std::vector<ConfirmacaoTurno>& confirmacoes, std::vector<CaixaTurno> caixas,
                   const std::vector<TrabalhoTurno>& trabalhos, int descartados, ResultadoTurno& r,
                   const std::vector<PalletTurno>& pallets) {
    // The boxes are taken by value and sorted by id, because attribution below depends on that
    // order. A box goes to the last confirmation whose number appeared at or before it in id
    // order.
    std::sort(caixas.begin(), caixas.end(),
              [](const CaixaTurno& a, const CaixaTurno& b) { return a.id < b.id; });
    // Pending boxes are counted only in pendentes, never in caixas or cancelamentos. A pending box
    // that was cancelled also counts in pendentesCanceladas.
    r.caixas = r.cancelamentos = r.pendentes = r.pendentesCanceladas = r.pendentesReimpressas = 0;
    for (const CaixaTurno& c : caixas) {
        if (c.pendente) {
            ++r.pendentes;
            if (c.cancelada) ++r.pendentesCanceladas;
            continue;
        }
        (c.cancelada ? r.cancelamentos : r.caixas) += 1;
    }
    r.trabalhos = static_cast<int>(trabalhos.size());
    r.descartados = descartados;

    // Boxes to confirmations: the first number a confirmation showed, then the boxes after it.
    std::map<QString, std::size_t> ancoras;
    for (std::size_t k = 0; k < confirmacoes.size(); ++k)
        if (!confirmacoes[k].numero.isEmpty()) ancoras.emplace(confirmacoes[k].numero, k);
    std::vector<std::vector<const CaixaTurno*>> daConfirmacao(confirmacoes.size());
    std::map<QString, int> vezes;
    // This is the index of the confirmation boxes currently fall to. It stays at -1 until the
    // first anchor, so boxes before any anchor go to none.
    long atual = -1;
    for (const CaixaTurno& c : caixas) {
        // Pending boxes are counted too. The mismatch is reported once, on the second sighting,
        // and not again on a third.
        if (++vezes[c.numero] == 2)
            r.divergencias << QStringLiteral("box number %1 recorded twice").arg(c.numero);
        if (c.pendente) continue;  // recorded before the shift
        // If confirmation 0 showed 101 and confirmation 1 showed 104, boxes 101 to 105 go to 0, 0,
        // 0, 1, 1.
        if (const auto a = ancoras.find(c.numero); a != ancoras.end()) atual = static_cast<long>(a->second);
        if (atual < 0) {
            r.divergencias << QStringLiteral("box %1 (%2) belongs to no confirmation of the shift")
                                  .arg(c.numero,
                                       c.cancelada ? QStringLiteral("cancelled") : QStringLiteral("row"));
            continue;
        }
        // Pointers into the sorted local copy stay valid for the rest of the call, because that
        // vector is not changed again.
        daConfirmacao[static_cast<std::size_t>(atual)].push_back(&c);
    }

    // Labels to boxes by the number they print.
    std::map<QString, const CaixaTurno*> porNumero;
    // emplace keeps the first row per number, so the label checks below use the row with the
    // lowest id.
    for (const CaixaTurno& c : caixas) porNumero.emplace(c.numero, &c);
    std::set<QString> numeros;
    // The candidates searched in each label are every box number plus every number a confirmation
    // showed. A label for a shown but never recorded number is therefore caught below as
    // unrecorded.
    for (const CaixaTurno& c : caixas) numeros.insert(c.numero);
    for (const ConfirmacaoTurno& c : confirmacoes)
        if (!c.numero.isEmpty()) numeros.insert(c.numero);
    std::map<QString, std::vector<std::pair<long, QString>>> etiquetasDe;  // number -> (job, label)
    std::map<QString, bool> palletFechado;
    // Assignment, so when a pallet is listed twice its last entry decides whether it counts as
    // closed.
    for (const PalletTurno& p : pallets) palletFechado[p.numero] = p.fechado;
    std::map<QString, std::vector<long>> etiquetasDoPallet;  // pallet number -> jobs
    r.etiquetas = 0;
    for (const TrabalhoTurno& t : trabalhos) {
        bool incompleta = false;
        const QStringList etiquetas = EtiquetasDoTrabalho(t.bytes, &incompleta);
        if (incompleta)
            r.divergencias << QStringLiteral("job %1 holds a label without its end (^XZ)").arg(t.numero);
        if (etiquetas.isEmpty()) r.divergencias << QStringLiteral("job %1 holds no label").arg(t.numero);
        for (const QString& e : etiquetas) {
            ++r.etiquetas;
            QStringList dela;
            // Every candidate is tried against the label. A number printed several times on one
            // label still counts once.
            for (const QString& n : numeros)
                if (contemNumero(e, n)) dela << n;
            QStringList doPallet;
            // Pallet numbers are searched only when no box number was found, so a label printing
            // both is treated as a box label.
            if (dela.isEmpty())
                for (const auto& [p, fechado] : palletFechado)
                    if (contemNumero(e, p)) doPallet << p;
            // The cases are tried in this order: exactly one box number, exactly one pallet
            // number, several pallet numbers, no number at all. Several box numbers come last, and
            // such a label is matched to no box.
            if (dela.size() == 1)
                etiquetasDe[dela[0]].emplace_back(t.numero, e);
            else if (doPallet.size() == 1)
                etiquetasDoPallet[doPallet[0]].push_back(t.numero);
            else if (doPallet.size() > 1)
                r.divergencias << QStringLiteral("a label of job %1 prints several pallet numbers (%2)")
                                      .arg(t.numero)
                                      .arg(doPallet.join(QStringLiteral(", ")));
            else if (dela.isEmpty())
                r.divergencias
                    << QStringLiteral("a label of job %1 prints no box number of the shift").arg(t.numero);
            else
                r.divergencias << QStringLiteral("a label of job %1 prints several box numbers (%2)")
                                      .arg(t.numero)
                                      .arg(dela.join(QStringLiteral(", ")));
        }
    }
    // Pallet labels: each of a pallet that closed, once.
    r.etiquetasPallet = 0;
    // Cleared rather than appended to, like the counters set to zero here, so filling the same
    // result twice gives no duplicates.
    r.palletsRotulados.clear();
    for (const auto& [numero, jobs] : etiquetasDoPallet) {
        QStringList j;
        for (long x : jobs) j << QString::number(x);
        // operator[] inserts false for a number absent from pallets, so a label for an unknown
        // pallet is reported as not closed.
        if (!palletFechado[numero]) {
            r.divergencias << QStringLiteral("pallet %1 is not closed but its label was printed (job %2)")
                                  .arg(numero, j.join(QStringLiteral(", ")));
            continue;
        }
        if (jobs.size() > 1)
            r.divergencias << QStringLiteral("pallet %1 is on %2 labels (jobs %3)")
                                  .arg(numero)
                                  .arg(jobs.size())
                                  .arg(j.join(QStringLiteral(", ")));
        // Every label of a closed pallet is counted, duplicates included, even though duplicates
        // also raise a mismatch.
        r.etiquetasPallet += static_cast<int>(jobs.size());
        r.palletsRotulados << numero;
    }
    // A missing label is a mismatch here only for a pallet that is closed and has so set.
    for (const PalletTurno& p : pallets)
        if (p.fechado && p.so && !etiquetasDoPallet.contains(p.numero))
            r.divergencias << QStringLiteral("pallet %1 closed without its label").arg(p.numero);
    r.conferidas = 0;
    for (const auto& [numero, dela] : etiquetasDe) {
        const auto c = porNumero.find(numero);
        QStringList jobs;
        for (const auto& [job, texto] : dela) jobs << QString::number(job);
        // A number shown by a confirmation but with no box row ends here.
        if (c == porNumero.end()) {
            r.divergencias << QStringLiteral("box %1 was never recorded but has a label (job %2)")
                                  .arg(numero, jobs.join(QStringLiteral(", ")));
            continue;
        }
        if (c->second->cancelada) {
            r.divergencias << QStringLiteral("box %1 was cancelled (%2) but its label was printed (job %3)")
                                  .arg(numero, c->second->motivo, jobs.join(QStringLiteral(", ")));
            continue;
        }
        // Too many labels is reported here and too few in the loop over boxes below. Every label
        // is still checked for weight.
        if (static_cast<int>(dela.size()) > c->second->etiquetasEsperadas)
            r.divergencias << QStringLiteral("box %1 is on %2 labels (jobs %3), %4 expected")
                                  .arg(numero)
                                  .arg(dela.size())
                                  .arg(jobs.join(QStringLiteral(", ")))
                                  .arg(c->second->etiquetasEsperadas);
        for (const auto& [job, texto] : dela) {
            // Each label is checked on its own, so with two labels for a box one may count as
            // conferida while the other adds a mismatch. A matching label of a pending box also
            // counts in pendentesReimpressas.
            if (contemPeso(texto, c->second->peso)) {
                ++r.conferidas;
                if (c->second->pendente) ++r.pendentesReimpressas;
            } else
                r.divergencias << QStringLiteral("the label of box %1 (job %2) lacks its net weight %3")
                                      .arg(numero)
                                      .arg(job)
                                      .arg(c->second->peso, 0, 'f', 3);
        }
    }
    // A cancelled box needs only a reason that is not blank. Any other box needs at least
    // etiquetasEsperadas labels, so a box expecting 0 never fails here.
    for (const CaixaTurno& c : caixas) {
        if (c.cancelada) {
            if (c.motivo.trimmed().isEmpty())
                r.divergencias << QStringLiteral("box %1 was cancelled without its reason").arg(c.numero);
            continue;
        }
        const auto e = etiquetasDe.find(c.numero);
        // Labels are counted by number alone, so a label with a wrong weight still counts toward
        // the expected number.
        const int n = e == etiquetasDe.end() ? 0 : static_cast<int>(e->second.size());
        if (n < c.etiquetasEsperadas)
            r.divergencias << QStringLiteral("box %1 was recorded with %2 of its %3 labels")
                                  .arg(c.numero)
                                  .arg(n)
                                  .arg(c.etiquetasEsperadas);
    }

    // Each confirmation's outcome.
    r.gravadas = r.recusadas = r.canceladas = r.perdidas = 0;
    for (std::size_t k = 0; k < confirmacoes.size(); ++k) {
        const ConfirmacaoTurno& c = confirmacoes[k];
        const auto& dela = daConfirmacao[k];
        const bool cancelou =
            std::any_of(dela.begin(), dela.end(), [](const CaixaTurno* x) { return x->cancelada; });
        // A liquido below 0 means unknown and skips the weight check. A confirmation with no boxes
        // is not weighed either.
        if (!dela.empty() && c.liquido >= 0) {
            double soma = 0;
            for (const CaixaTurno* x : dela) soma += x->peso;
            // Each box rounded to the gram: the split of a box may differ by half a gram per box.
            if (std::fabs(soma - c.liquido) > 0.0005 * static_cast<double>(dela.size()) + 0.0005)
                r.divergencias << QStringLiteral(
                                      "confirmation %1 (product %2) showed %3 kg net; its %4 box(es) record "
                                      "%5 kg")
                                      .arg(c.indice)
                                      .arg(c.produto)
                                      .arg(c.liquido, 0, 'f', 3)
                                      .arg(dela.size())
                                      .arg(soma, 0, 'f', 3);
        }
        // The order decides. Any cancelled box makes the confirmation cancelled, even if others
        // were recorded. Otherwise boxes mean recorded, and otherwise a message means refused.
        // Only a confirmation with none of these is lost.
        if (cancelou)
            ++r.canceladas;
        else if (!dela.empty())
            ++r.gravadas;
        else if (!c.mensagens.isEmpty())
            ++r.recusadas;
        else {
            ++r.perdidas;
            r.divergencias << QStringLiteral(
                                  "confirmation %1 (product %2, %3 kg%4): nothing recorded, cancelled or "
                                  "said")
                                  .arg(c.indice)
                                  .arg(c.produto)
                                  .arg(c.peso, 0, 'f', 3)
                                  .arg(c.numero.isEmpty() ? QString() : QStringLiteral(", box ") + c.numero);
        }
    }
}

// ---- results ---------------------------------------------------------------------------------------------

QStringList ResultadoTurno::Linhas() const {
    // The first line holds every counter as name=value pairs, plus producao and interrompido as 0
    // or 1. The tempos line is written even when empty, and each text entry follows on its own
    // escaped line.
    QStringList l;
    QStringList pares;
    for (const Campo& c : kCampos)
        pares << QStringLiteral("%1=%2").arg(QLatin1String(c.nome)).arg(this->*c.valor);
    pares << QStringLiteral("producao=%1").arg(producao ? 1 : 0)
          << QStringLiteral("interrompido=%1").arg(interrompido ? 1 : 0);
    l << QStringLiteral("turno ") + pares.join(u' ');
    QStringList t;
    // Times keep three decimals, so finer digits are lost in a round trip through DeLinhas.
    for (double v : temposMs) t << QString::number(v, 'f', 3);
    l << QStringLiteral("turno tempos=") + t.join(QLatin1Char(','));
    for (const QString& m : mensagens) l << QStringLiteral("turno mensagem=") + escapa(m);
    for (const QString& n : notas) l << QStringLiteral("turno nota=") + escapa(n);
    // Pallet numbers are written without escaping, and DeLinhas reads them back the same way.
    for (const QString& p : palletsRotulados) l << QStringLiteral("turno pallet=") + p;
    for (const QString& d : divergencias) l << QStringLiteral("turno divergencia=") + escapa(d);
    if (!motivo.isEmpty()) l << QStringLiteral("turno motivo=") + escapa(motivo);
    return l;
}

std::optional<ResultadoTurno> ResultadoTurno::DeLinhas(const QStringList& linhas) {
    ResultadoTurno r;
    bool resumo = false;
    for (const QString& l : linhas) {
        // Only the summary line counts as one; mid(6) drops the "turno " prefix, leaving the
        // pairs.
        if (l.startsWith(QStringLiteral("turno confirmadas="))) {
            resumo = true;
            for (const QString& par : l.mid(6).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString k = par.section(QLatin1Char('='), 0, 0);
                // section(..., 1) takes everything after the first "=". A value that is not an
                // integer reads as 0, and unknown names are ignored.
                const int v = par.section(QLatin1Char('='), 1).toInt();
                for (const Campo& c : kCampos)
                    if (k == QLatin1String(c.nome)) r.*c.valor = v;
                if (k == u"producao") r.producao = v != 0;
                if (k == u"interrompido") r.interrompido = v != 0;
            }
        } else if (l.startsWith(QStringLiteral("turno tempos="))) {
            // Each mid() offset is the length of its prefix, 13 for "turno tempos=".
            for (const QString& t : l.mid(13).split(QLatin1Char(','), Qt::SkipEmptyParts))
                r.temposMs.push_back(t.toDouble());
        } else if (l.startsWith(QStringLiteral("turno mensagem="))) {
            r.mensagens << desfaz(l.mid(15));
        } else if (l.startsWith(QStringLiteral("turno pallet="))) {
            r.palletsRotulados << l.mid(13);
        } else if (l.startsWith(QStringLiteral("turno nota="))) {
            r.notas << desfaz(l.mid(11));
        } else if (l.startsWith(QStringLiteral("turno divergencia="))) {
            r.divergencias << desfaz(l.mid(18));
        } else if (l.startsWith(QStringLiteral("turno motivo="))) {
            // A later motivo line overwrites an earlier one.
            r.motivo = desfaz(l.mid(13));
        }
    }
    // Without the summary line the text is not taken as a result, even if other lines were read.
    if (!resumo) return std::nullopt;
    return r;
}

// Counters are summed, and lists are joined in the order of partes. producao holds only with at
// least one part and every part in production. interrompido holds if any part stopped, and the
// last non-empty motivo wins. With no parts, producao stays false, so Confere fails.
ResultadoTurno ResultadoTurno::Soma(const std::vector<ResultadoTurno>& partes) {
    ResultadoTurno s;
    s.producao = !partes.empty();
    for (const ResultadoTurno& p : partes) {
        for (const Campo& c : kCampos) s.*c.valor += p.*c.valor;
        s.producao = s.producao && p.producao;
        s.interrompido = s.interrompido || p.interrompido;
        s.temposMs.insert(s.temposMs.end(), p.temposMs.begin(), p.temposMs.end());
        s.mensagens << p.mensagens;
        s.notas << p.notas;
        s.palletsRotulados << p.palletsRotulados;
        s.divergencias << p.divergencias;
        if (!p.motivo.isEmpty()) s.motivo = p.motivo;
    }
    return s;
}

QStringList ResultadoTurno::Relatorio(const QString& titulo) const {
    QStringList l;
    l << QStringLiteral(
             "%1: %2 confirmations: %3 recorded, %4 refused with their message, %5 cancelled with their "
             "reason, %6 unaccounted")
             .arg(titulo)
             .arg(confirmadas)
             .arg(gravadas)
             .arg(recusadas)
             .arg(canceladas)
             .arg(perdidas);
    l << QStringLiteral(
             "%1: %2 box rows, %3 cancelled boxes; %4 labels in %5 printed jobs (%6 dropped by the "
             "printer), %7 matched to their box by number and net weight")
             .arg(titulo)
             .arg(caixas)
             .arg(cancelamentos)
             .arg(etiquetas)
             .arg(trabalhos)
             .arg(descartados)
             .arg(conferidas);
    // The pallet and pending lines appear only when their counts are above zero.
    if (etiquetasPallet > 0)
        l << QStringLiteral("%1: %2 pallet labels, each matched to its closed pallet by number")
                 .arg(titulo)
                 .arg(etiquetasPallet);
    // "Left as they were" is listed minus reprinted minus cancelled: 5 listed, 2 reprinted and 1
    // cancelled gives 2.
    if (pendentes > 0)
        l << QStringLiteral(
                 "%1: %2 boxes listed at the start without their label: %3 printed again (matched by number "
                 "and "
                 "net weight), %4 cancelled with their reason, %5 left as they were")
                 .arg(titulo)
                 .arg(pendentes)
                 .arg(pendentesReimpressas)
                 .arg(pendentesCanceladas)
                 .arg(pendentes - pendentesReimpressas - pendentesCanceladas);
    l << QStringLiteral("%1: %2 windows opened by the station, %3 answered")
             .arg(titulo)
             .arg(janelas)
             .arg(respondidas);
    // The emptiness check comes before max_element, whose result is dereferenced. Percentil sorts
    // its own copy, so temposMs keeps its order.
    if (!temposMs.empty())
        l << QStringLiteral("%1: confirmation to printer: median %2 ms, p99 %3 ms, max %4 ms (%5 labels)")
                 .arg(titulo)
                 .arg(Percentil(temposMs, 50), 0, 'f', 1)
                 .arg(Percentil(temposMs, 99), 0, 'f', 1)
                 .arg(*std::max_element(temposMs.begin(), temposMs.end()), 0, 'f', 1)
                 .arg(temposMs.size());
    // Station messages are grouped by text and shown in sorted text order with their counts, not
    // in the order they appeared. Notes and mismatches keep their order.
    std::map<QString, int> vezes;
    for (const QString& m : mensagens) ++vezes[m];
    for (const auto& [m, n] : vezes)
        l << QStringLiteral("%1: station message (%2x): \"%3\"").arg(titulo).arg(n).arg(escapa(m));
    for (const QString& n : notas) l << QStringLiteral("%1: driver note: %2").arg(titulo, n);
    for (const QString& d : divergencias) l << QStringLiteral("%1: MISMATCH: %2").arg(titulo, d);
    if (!producao) l << QStringLiteral("%1: the station never reached production").arg(titulo);
    if (interrompido) l << QStringLiteral("%1: the shift stopped: %2").arg(titulo, motivo);
    return l;
}
