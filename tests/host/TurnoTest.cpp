// The shift report's accounting on its own: confirmations, box rows, cancellations and the labels of the
// printed jobs, one table of shifts, each with what the report must say of it.

#include "ConferenciaTurno.h"
#include "Processos.h"
#include "Turno.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds one printed label in the printer's command language: it opens with ^XA and closes with
// ^XZ, prints the box number as text and again in the barcode field, and prints the net weight
// exactly as the caller writes it. The table mostly passes a comma decimal such as "20,340",
// matching the default weight of caixa.
QByteArray etiqueta(const QString& numero, const QString& peso) {
    return QStringLiteral(
               "^XA^CI28^FO20,20^FDCaixa %1^FS^FO20,60^FDPeso Liquido: %2 kg^FS^BY2^BCN,80,N^FD>;%1^FS^XZ")
        .arg(numero, peso)
        .toUtf8();
}

// Every confirmation is for product 1001 and has a gross weight 0.8 kg above its net weight. With
// the default 20.340 that gives 21.140, which is the figure the lost-confirmation message must
// quote as "21.140 kg".
ConfirmacaoTurno confirmacao(int indice, const QString& numero, double liquido = 20.340) {
    ConfirmacaoTurno c;
    c.indice = indice;
    c.produto = QStringLiteral("1001");
    c.peso = liquido + 0.8;
    c.liquido = liquido;
    c.numero = numero;
    return c;
}

// A recorded box row whose default net weight of 20.340 matches the "20,340" the default labels
// print, so a plain case has no weight mismatch.
CaixaTurno caixa(double id, const QString& numero, double peso = 20.340) {
    CaixaTurno c;
    c.id = id;
    c.numero = numero;
    c.peso = peso;
    return c;
}

// Starts from caixa, so a cancelled row keeps the default weight. Passing an empty motivo is how
// the table builds the "cancelled without its reason" case.
CaixaTurno cancelada(double id, const QString& numero, const QString& motivo) {
    CaixaTurno c = caixa(id, numero);
    c.cancelada = true;
    c.motivo = motivo;
    return c;
}

// One row of the table. oque is the description that SCOPED_TRACE attaches to any failure in that
// row.
struct Caso {
    const char* oque;
    std::vector<ConfirmacaoTurno> confirmacoes;
    std::vector<CaixaTurno> caixas;
    std::vector<TrabalhoTurno> trabalhos;
    // What the report must count, and the start of each mismatch it must name (none: it all adds up).
    int gravadas, recusadas, canceladas, perdidas, etiquetas, conferidas;
    // Each entry is only the start of a message, matched by prefix. An empty list demands a report
    // with no mismatch at all.
    QStringList divergencias;
};

}  // namespace

// Runs every row of the table through ConferirTurno and compares each count and each expected
// mismatch with the report it fills. It shows which mix of confirmations, box rows and printed
// jobs must add up, and which must be named.
TEST(ConferenciaTurno, EveryConfirmationRowAndLabelIsAccountedFor) {
    // Takes the confirmation by value and returns a copy carrying the station's message. In the
    // table, a confirmation with a message and no box counts as refused, while one with a number
    // but no box row and no message counts as lost.
    auto comMensagem = [](ConfirmacaoTurno c, const QString& m) {
        c.mensagens << m;
        return c;
    };
    // A box expecting two labels. With both labels printed, even when the second writes its weight
    // as "20.340" with a dot, the table expects no mismatch. With only one label printed, the
    // report must say "1 of its 2 labels".
    CaixaTurno segundoLayout = caixa(11, QStringLiteral("000000011"));
    segundoLayout.etiquetasEsperadas = 2;
    // Worked weights from the table: two pieces of 10.003 kg give 20.006 against a confirmed
    // 20.005, and that is not reported. Two rows each holding the whole 20.005 give 40.010, and
    // that is reported. A single row of 3.600 against a confirmed 5.000 is also named.
    const std::vector<Caso> casos = {
        {"two boxes, each on its label",
         {confirmacao(1, QStringLiteral("000000010")), confirmacao(2, QStringLiteral("000000011"))},
         {caixa(10, QStringLiteral("000000010")), caixa(11, QStringLiteral("000000011"))},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340"))},
          {2, etiqueta(QStringLiteral("000000011"), QStringLiteral("20,340"))}},
         2,
         0,
         0,
         0,
         2,
         2,
         {}},
        {"labels matched by the number they print, not by the order they came",
         {confirmacao(1, QStringLiteral("000000010")), confirmacao(2, QStringLiteral("000000011"))},
         {caixa(10, QStringLiteral("000000010")), caixa(11, QStringLiteral("000000011"))},
         {{1, etiqueta(QStringLiteral("000000011"), QStringLiteral("20,340"))},
          {2, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340"))}},
         2,
         0,
         0,
         0,
         2,
         2,
         {}},
        {"a confirmation that recorded nothing and said nothing is lost",
         {confirmacao(1, QStringLiteral("000000010")), confirmacao(2, QStringLiteral("000000011"))},
         {caixa(10, QStringLiteral("000000010"))},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340"))}},
         1,
         0,
         0,
         1,
         1,
         1,
         {QStringLiteral("confirmation 2 (product 1001, 21.140 kg, box 000000011)")}},
        {"a confirmation refused with the station's message",
         {comMensagem(confirmacao(1, QString()), QStringLiteral("Peso inválido!"))},
         {},
         {},
         0,
         1,
         0,
         0,
         0,
         0,
         {}},
        {"a box cancelled with its reason and no label",
         {confirmacao(1, QStringLiteral("000000010"))},
         {cancelada(10, QStringLiteral("000000010"), QStringLiteral("04-Falha na impressão"))},
         {},
         0,
         0,
         1,
         0,
         0,
         0,
         {}},
        {"a cancelled box whose label was printed",
         {confirmacao(1, QStringLiteral("000000010"))},
         {cancelada(10, QStringLiteral("000000010"), QStringLiteral("04-Falha na impressão"))},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340"))}},
         0,
         0,
         1,
         0,
         1,
         0,
         {QStringLiteral("box 000000010 was cancelled")}},
        {"a box cancelled without its reason",
         {confirmacao(1, QStringLiteral("000000010"))},
         {cancelada(10, QStringLiteral("000000010"), QString())},
         {},
         0,
         0,
         1,
         0,
         0,
         0,
         {QStringLiteral("box 000000010 was cancelled without its reason")}},
        {"a box recorded without its label",
         {confirmacao(1, QStringLiteral("000000010"))},
         {caixa(10, QStringLiteral("000000010"))},
         {},
         1,
         0,
         0,
         0,
         0,
         0,
         {QStringLiteral("box 000000010 was recorded with 0 of its 1 labels")}},
        {"a label that lacks its box's net weight",
         {confirmacao(1, QStringLiteral("000000010"))},
         {caixa(10, QStringLiteral("000000010"))},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("21,340"))}},
         1,
         0,
         0,
         0,
         1,
         0,
         {QStringLiteral("the label of box 000000010 (job 1) lacks its net weight 20.340")}},
        {"one box on two labels",
         {confirmacao(1, QStringLiteral("000000010"))},
         {caixa(10, QStringLiteral("000000010"))},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340"))},
          {2, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340"))}},
         1,
         0,
         0,
         0,
         2,
         2,
         {QStringLiteral("box 000000010 is on 2 labels")}},
        {"a secondary layout is the box's second label, not a mismatch",
         {confirmacao(1, QStringLiteral("000000011"))},
         {segundoLayout},
         {{1, etiqueta(QStringLiteral("000000011"), QStringLiteral("20,340"))},
          {2, etiqueta(QStringLiteral("000000011"), QStringLiteral("20.340"))}},
         1,
         0,
         0,
         0,
         2,
         2,
         {}},
        {"a box of a secondary layout with one label",
         {confirmacao(1, QStringLiteral("000000011"))},
         {segundoLayout},
         {{1, etiqueta(QStringLiteral("000000011"), QStringLiteral("20,340"))}},
         1,
         0,
         0,
         0,
         1,
         1,
         {QStringLiteral("box 000000011 was recorded with 1 of its 2 labels")}},
        {"a job of two labels, each counted and matched",
         {confirmacao(1, QStringLiteral("000000010")), confirmacao(2, QStringLiteral("000000011"))},
         {caixa(10, QStringLiteral("000000010")), caixa(11, QStringLiteral("000000011"))},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340")) + "\r\n" +
                  etiqueta(QStringLiteral("000000011"), QStringLiteral("20,340"))}},
         2,
         0,
         0,
         0,
         2,
         2,
         {}},
        {"a label without its end",
         {confirmacao(1, QStringLiteral("000000010"))},
         {caixa(10, QStringLiteral("000000010"))},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340")).chopped(3)}},
         1,
         0,
         0,
         0,
         0,
         0,
         {QStringLiteral("job 1 holds a label without its end")}},
        {"a label whose number is no box of the shift",
         {confirmacao(1, QStringLiteral("000000010"))},
         {caixa(10, QStringLiteral("000000010"))},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340"))},
          {2, etiqueta(QStringLiteral("000000099"), QStringLiteral("20,340"))}},
         1,
         0,
         0,
         0,
         2,
         1,
         {QStringLiteral("a label of job 2 prints no box number of the shift")}},
        {"a box split into a label per piece weighs what was confirmed",
         {confirmacao(1, QStringLiteral("000000010"), 20.005)},
         {caixa(10, QStringLiteral("000000010"), 10.003), caixa(11, QStringLiteral("000000011"), 10.003)},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("10,003"))},
          {2, etiqueta(QStringLiteral("000000011"), QStringLiteral("10,003"))}},
         1,
         0,
         0,
         0,
         2,
         2,
         {}},
        {"a box recorded once per piece with the whole weight each time",
         {confirmacao(1, QStringLiteral("000000010"), 20.005)},
         {caixa(10, QStringLiteral("000000010"), 20.005), caixa(11, QStringLiteral("000000011"), 20.005)},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,005"))},
          {2, etiqueta(QStringLiteral("000000011"), QStringLiteral("20,005"))}},
         1,
         0,
         0,
         0,
         2,
         2,
         {QStringLiteral("confirmation 1 (product 1001) showed 20.005 kg net; its 2 box(es) record 40.010")}},
        {"a box recorded with another weight than the one confirmed",
         {confirmacao(1, QStringLiteral("000000010"), 5.000)},
         {caixa(10, QStringLiteral("000000010"), 3.600)},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("3,600"))}},
         1,
         0,
         0,
         0,
         1,
         1,
         {QStringLiteral("confirmation 1 (product 1001) showed 5.000 kg net")}},
        {"a box row that belongs to no confirmation",
         {confirmacao(1, QStringLiteral("000000011"))},
         {caixa(10, QStringLiteral("000000010")), caixa(11, QStringLiteral("000000011"))},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340"))},
          {2, etiqueta(QStringLiteral("000000011"), QStringLiteral("20,340"))}},
         1,
         0,
         0,
         0,
         2,
         2,
         {QStringLiteral("box 000000010 (row) belongs to no confirmation")}},
        {"a number recorded twice",
         {confirmacao(1, QStringLiteral("000000010"))},
         {caixa(10, QStringLiteral("000000010")), caixa(11, QStringLiteral("000000010"))},
         {{1, etiqueta(QStringLiteral("000000010"), QStringLiteral("20,340"))}},
         1,
         0,
         0,
         0,
         1,
         1,
         {QStringLiteral("box number 000000010 recorded twice")}},
    };
    for (const Caso& c : casos) {
        // Tags every expectation failure below with the description of the case being checked.
        SCOPED_TRACE(c.oque);
        ResultadoTurno r;
        // ConferirTurno is handed a result that already says production was reached and how many
        // confirmations there were. It fills in the remaining counts and mismatches. Without
        // producao, Confere reports false, as the next test shows.
        r.producao = true;
        r.confirmadas = static_cast<int>(c.confirmacoes.size());
        // Called without a pallet list, so the pallet counts stay out of this table; the pallet
        // test passes one as a sixth argument.
        ConferirTurno(c.confirmacoes, c.caixas, c.trabalhos, 0, r);
        EXPECT_EQ(r.gravadas, c.gravadas);
        EXPECT_EQ(r.recusadas, c.recusadas);
        EXPECT_EQ(r.canceladas, c.canceladas);
        EXPECT_EQ(r.perdidas, c.perdidas);
        EXPECT_EQ(r.etiquetas, c.etiquetas);
        EXPECT_EQ(r.conferidas, c.conferidas);
        // Prefix matching lets a message carry more detail after its expected start, such as the
        // row count appended after "showed 20.005 kg net". On failure, the whole report is
        // printed.
        for (const QString& d : c.divergencias)
            EXPECT_TRUE(std::any_of(r.divergencias.begin(), r.divergencias.end(),
                                    [&](const QString& x) { return x.startsWith(d); }))
                << "missing: " << qPrintable(d) << "\nreported: " << qPrintable(r.divergencias.join(u'\n'));
        if (c.divergencias.isEmpty()) {
            EXPECT_TRUE(r.divergencias.isEmpty()) << qPrintable(r.divergencias.join(u'\n'));
        }
        // In every row, the overall verdict must agree with the expected mismatch list: Confere is
        // true exactly when the list is empty.
        EXPECT_EQ(r.Confere(), c.divergencias.isEmpty());
    }
}

// The report of a station goes to a parent process as lines and comes back whole; a station that never
// reached production, or whose shift stopped, does not add up.
TEST(ConferenciaTurno, ReportLinesRoundTripAndWhatDoesNotAddUp) {
    // Sets every kind of field a station's report carries (counts, messages, notes and timings) so
    // the line form is checked on all of them.
    ResultadoTurno r;
    r.producao = true;
    r.confirmadas = 3;
    r.gravadas = 2;
    r.canceladas = 1;
    r.janelas = r.respondidas = 1;
    r.caixas = 2;
    r.cancelamentos = 1;
    r.trabalhos = r.etiquetas = r.conferidas = 2;
    r.descartados = 1;
    // The message holds an embedded carriage return, so the round trip is checked on text that is
    // not a single plain line.
    r.mensagens << QStringLiteral(
        "Problemas ao enviar dados para a impressora !\rA impressora está sem etiquetas!");
    r.notas << QStringLiteral("the product field was disabled");
    r.temposMs = {12.5, 30.25};
    // DeLinhas returns something that can be empty on failure, so it is asserted first. Comparing
    // the copy's lines with the original's checks the round trip without needing an equality
    // operator on ResultadoTurno.
    const auto volta = ResultadoTurno::DeLinhas(r.Linhas());
    ASSERT_TRUE(volta);
    EXPECT_EQ(volta->Linhas(), r.Linhas());
    EXPECT_TRUE(volta->Confere());
    // Soma adds station counts: two reports of 3 confirmations each give 6.
    EXPECT_EQ(ResultadoTurno::Soma({r, *volta}).confirmadas, 6);
    EXPECT_TRUE(ResultadoTurno::Soma({r, *volta}).Confere());

    // A report copied with producao cleared fails on its own, and it also spoils a sum that
    // includes an otherwise good station.
    ResultadoTurno semProducao = r;
    semProducao.producao = false;
    EXPECT_FALSE(semProducao.Confere());
    EXPECT_FALSE(ResultadoTurno::Soma({r, semProducao}).Confere()) << "one station short of production";
    // An interrupted shift fails Confere even when all its counts match.
    ResultadoTurno parado = r;
    parado.interrompido = true;
    EXPECT_FALSE(parado.Confere());
    EXPECT_FALSE(ResultadoTurno::Soma({}).Confere()) << "no station reported";
}

// Shift files: products may repeat on consecutive lines; the printer's commands and the answers to the
// station's windows are lines of their own; a wrong line names its number.
TEST(ConferenciaTurno, ShiftFileLines) {
    QString erro;
    // The comment line yields no entry, so eight lines give seven. Product 1001 on two consecutive
    // lines is accepted. "impressora refuse" is stored as the command "mode refuse", while "status
    // paper-out" keeps its own words.
    const auto l =
        LerTurno(QStringLiteral("# a shift\n1001 20.340 2\n1001 21,000 1 digitado pecas=10\n"
                                "impressora refuse\nimpressora status paper-out\nresposta pergunta sim\n"
                                "7891234500021 26 1 lido varas=2\n"
                                "F00001007005250005000010{hoje} 5.250 1 lido\n"),
                 &erro);
    ASSERT_TRUE(l) << qPrintable(erro);
    ASSERT_EQ(l->size(), 7u);
    EXPECT_EQ((*l)[1].codigo, QStringLiteral("1001"));
    // The weight "21,000" was written with a comma and still reads as 21.0. The extra word
    // pecas=10 sets the piece count.
    EXPECT_DOUBLE_EQ((*l)[1].peso, 21.0);
    EXPECT_EQ((*l)[1].pecas, 10);
    EXPECT_EQ((*l)[2].tipo, LinhaTurno::Tipo::Impressora);
    EXPECT_EQ((*l)[2].comando, QStringLiteral("mode refuse"));
    EXPECT_EQ((*l)[3].comando, QStringLiteral("status paper-out"));
    EXPECT_EQ((*l)[4].tipo, LinhaTurno::Tipo::Resposta);
    EXPECT_EQ((*l)[4].comando, QStringLiteral("pergunta sim"));
    // The word "lido" sets the lido flag, and varas=2 sets the count of rods for that line.
    EXPECT_TRUE((*l)[5].lido);
    EXPECT_EQ((*l)[5].varas, 2);
    // A portioned code's production day is today's where the file says {hoje}.
    EXPECT_EQ((*l)[6].codigo, QStringLiteral("F00001007005250005000010") +
                                  QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
    for (const char* errado : {"1001 x 2", "1001 20 0", "impressora explode", "resposta pergunta talvez",
                               "1001 20 1 pecas=muitas", "impressora normal"}) {
        SCOPED_TRACE(errado);
        EXPECT_FALSE(LerTurno(QString::fromLatin1(errado), &erro));
        EXPECT_TRUE(erro.startsWith(QStringLiteral("line 1:")) || erro == u"no product in the shift")
            << qPrintable(erro);
    }
}

// The box a confirmation made, from the numbers the summary showed anew: one, none, or a summary reloaded
// whole (the last box of the station is the new one).
TEST(ConferenciaTurno, TheNumberOfAConfirmationsBox) {
    // With no number shown anew, there is no box, so the result is an empty string.
    EXPECT_EQ(NumeroDaConfirmacao({}), QString());
    EXPECT_EQ(NumeroDaConfirmacao({QStringLiteral("000000012")}), QStringLiteral("000000012"));
    // When the summary is reloaded whole, the largest number is the new box: 34 wins even though 9
    // comes last.
    EXPECT_EQ(NumeroDaConfirmacao(
                  {QStringLiteral("000000012"), QStringLiteral("000000034"), QStringLiteral("000000009")}),
              QStringLiteral("000000034"));
    // The comparison is numeric, not textual. Compared as text, "99" would beat "100", and "0098"
    // with its leading zero would be longest; numerically, 100 is the largest.
    EXPECT_EQ(NumeroDaConfirmacao({QStringLiteral("99"), QStringLiteral("100"), QStringLiteral("0098")}),
              QStringLiteral("100"));
}

namespace {
// Builds a pallet label that prints the pallet number as text and in the barcode field, along with
// its box count and weight. The report must count it apart from box labels.
QByteArray etiquetaPallet(const QString& numero, int caixas, const QString& peso) {
    return QStringLiteral(
               "^XA^CI28^FO30,30^A0N,44,44^FDPALLET %1^FS^FO30,140^FDCaixas: %2   Peso: %3 kg^FS"
               "^FO60,200^BY3^BCN,140,Y,N,N^FD%1^FS^XZ")
        .arg(numero)
        .arg(caixas)
        .arg(peso)
        .toUtf8();
}

// A box listed at the start of the shift. etiquetasEsperadas is how many labels it must get during
// the shift: 1 when it is printed again, 0 when it is left alone or cancelled. Cancelling also
// supplies a reason, so that a plain cancellation is not reported for lacking one.
CaixaTurno pendente(double id, const QString& numero, int etiquetas, bool cancelou = false) {
    CaixaTurno c = caixa(id, numero);
    c.pendente = true;
    c.etiquetasEsperadas = etiquetas;
    c.cancelada = cancelou;
    if (cancelou) c.motivo = QStringLiteral("09-Caixa sem etiqueta cancelada na abertura");
    return c;
}

// A pallet whose number comes from NumeroPallet; the table expects 7 to become "00000007". When so
// is false, the pallet is shared with another station, and a missing label is not reported.
PalletTurno pallet(double id, bool fechado, bool so = true) {
    PalletTurno p;
    p.numero = NumeroPallet(id);
    p.fechado = fechado;
    p.so = so;
    return p;
}
}  // namespace

// A closed pallet's label prints the pallet, not a box: counted apart and matched to its closed pallet; a
// box listed at the start without its label is matched to the label printed again for it, and belongs to
// no confirmation of the shift.
TEST(ConferenciaTurno, PalletLabelsAndBoxesListedWithoutLabelAtTheStart) {
    // CasoExtra gives expected counts only for pallet labels and for boxes listed at the start.
    // The box counts are fixed in the loop, because every case uses the same two confirmations.
    struct CasoExtra {
        const char* oque;
        std::vector<CaixaTurno> caixas;
        std::vector<PalletTurno> pallets;
        std::vector<TrabalhoTurno> trabalhos;
        int etiquetasPallet, pendentes, reimpressas, canceladas;
        QStringList divergencias;
    };
    const QString b10 = QStringLiteral("000000010"), b11 = QStringLiteral("000000011");
    const auto l10 = etiqueta(b10, QStringLiteral("20,340")), l11 = etiqueta(b11, QStringLiteral("20,340"));
    // In the first pendente case, the three listed boxes count as pending. Only box 3 gets a
    // label, so it counts as printed again, and box 4 counts as cancelled. A pallet-8 label, with
    // no pallet 8 in the list, is reported like any label of an unknown box.
    const std::vector<CasoExtra> casos = {
        {"the label of the closed pallet the second box filled",
         {caixa(10, b10), caixa(11, b11)},
         {pallet(7, true)},
         {{1, l10}, {2, l11}, {3, etiquetaPallet(NumeroPallet(7), 2, QStringLiteral("40,680"))}},
         1,
         0,
         0,
         0,
         {}},
        {"a pallet still open has no label yet",
         {caixa(10, b10), caixa(11, b11)},
         {pallet(7, false)},
         {{1, l10}, {2, l11}},
         0,
         0,
         0,
         0,
         {}},
        {"a closed pallet without its label",
         {caixa(10, b10), caixa(11, b11)},
         {pallet(7, true)},
         {{1, l10}, {2, l11}},
         0,
         0,
         0,
         0,
         {QStringLiteral("pallet 00000007 closed without its label")}},
        {"a pallet shared with another station: its label may be there",
         {caixa(10, b10), caixa(11, b11)},
         {pallet(7, true, false)},
         {{1, l10}, {2, l11}},
         0,
         0,
         0,
         0,
         {}},
        {"the label of a pallet that is not closed",
         {caixa(10, b10), caixa(11, b11)},
         {pallet(7, false)},
         {{1, l10}, {2, l11}, {3, etiquetaPallet(NumeroPallet(7), 2, QStringLiteral("40,680"))}},
         0,
         0,
         0,
         0,
         {QStringLiteral("pallet 00000007 is not closed but its label was printed")}},
        {"a pallet labelled twice",
         {caixa(10, b10), caixa(11, b11)},
         {pallet(7, true)},
         {{1, l10},
          {2, l11},
          {3, etiquetaPallet(NumeroPallet(7), 2, QStringLiteral("40,680"))},
          {4, etiquetaPallet(NumeroPallet(7), 2, QStringLiteral("40,680"))}},
         2,
         0,
         0,
         0,
         {QStringLiteral("pallet 00000007 is on 2 labels")}},
        {"a label of no box and no pallet of the shift",
         {caixa(10, b10), caixa(11, b11)},
         {pallet(7, true)},
         {{1, l10},
          {2, l11},
          {3, etiquetaPallet(NumeroPallet(7), 2, QStringLiteral("40,680"))},
          {4, etiquetaPallet(NumeroPallet(8), 2, QStringLiteral("40,680"))}},
         1,
         0,
         0,
         0,
         {QStringLiteral("a label of job 4 prints no box number of the shift")}},
        {"boxes listed at the start: one printed again, one cancelled, one left",
         {caixa(10, b10), caixa(11, b11), pendente(3, QStringLiteral("000000003"), 1),
          pendente(4, QStringLiteral("000000004"), 0, true), pendente(5, QStringLiteral("000000005"), 0)},
         {},
         {{1, etiqueta(QStringLiteral("000000003"), QStringLiteral("20,340"))}, {2, l10}, {3, l11}},
         0,
         3,
         1,
         1,
         {}},
        {"a box listed at the start and marked printed whose label never came",
         {caixa(10, b10), caixa(11, b11), pendente(3, QStringLiteral("000000003"), 1)},
         {},
         {{2, l10}, {3, l11}},
         0,
         1,
         0,
         0,
         {QStringLiteral("box 000000003 was recorded with 0 of its 1 labels")}},
        {"a box listed at the start and cancelled whose label was printed",
         {caixa(10, b10), caixa(11, b11), pendente(4, QStringLiteral("000000004"), 0, true)},
         {},
         {{1, etiqueta(QStringLiteral("000000004"), QStringLiteral("20,340"))}, {2, l10}, {3, l11}},
         0,
         1,
         0,
         1,
         {QStringLiteral("box 000000004 was cancelled")}},
    };
    for (const CasoExtra& c : casos) {
        SCOPED_TRACE(c.oque);
        ResultadoTurno r;
        r.producao = true;
        // The same two confirmations for boxes 10 and 11 are used in every case, so only the extra
        // rows, pallets and jobs vary.
        ConferirTurno({confirmacao(1, b10), confirmacao(2, b11)}, c.caixas, c.trabalhos, 0, r, c.pallets);
        EXPECT_EQ(r.gravadas, 2) << "the boxes listed at the start belong to no confirmation";
        // Rows listed at the start are not among the shift's boxes, so this count stays at 2
        // however many are pending.
        EXPECT_EQ(r.caixas, 2);
        EXPECT_EQ(r.etiquetasPallet, c.etiquetasPallet);
        // pendentes counts every listed box, pendentesReimpressas counts those whose label came,
        // and pendentesCanceladas counts those cancelled: 3, 1 and 1 in the case with three listed
        // boxes.
        EXPECT_EQ(r.pendentes, c.pendentes);
        EXPECT_EQ(r.pendentesReimpressas, c.reimpressas);
        EXPECT_EQ(r.pendentesCanceladas, c.canceladas);
        for (const QString& d : c.divergencias)
            EXPECT_TRUE(std::any_of(r.divergencias.begin(), r.divergencias.end(),
                                    [&](const QString& x) { return x.startsWith(d); }))
                << "missing: " << qPrintable(d) << "\nreported: " << qPrintable(r.divergencias.join(u'\n'));
        if (c.divergencias.isEmpty()) {
            EXPECT_TRUE(r.divergencias.isEmpty()) << qPrintable(r.divergencias.join(u'\n'));
        }
        // The pallets labelled go to the parent of several stations and come back.
        const auto volta = ResultadoTurno::DeLinhas(r.Linhas());
        // Checks that the pallet fields survive the line form in every case, including cases where
        // they are zero.
        ASSERT_TRUE(volta);
        EXPECT_EQ(volta->palletsRotulados, r.palletsRotulados);
        EXPECT_EQ(volta->etiquetasPallet, r.etiquetasPallet);
    }
}

// The stations of a shift run at the same time and each writes much: the parent reads them all along, so
// none waits on a full pipe for another to end. Here the first process ends only once the second has gone
// past writing far more than a pipe holds.
TEST(ConferenciaTurno, StationsAreReadAllAlongNoneBlocksOnAFullPipe) {
    // The temporary directory holds only the marker file, which tells the first process that the
    // second has finished all its writing.
    QTemporaryDir dir;
    const QString marca = dir.filePath(QStringLiteral("segunda-passou"));
    QProcess primeira, segunda;
    // The first process writes 300000 bytes to its output, then checks for the marker up to 600
    // times, 0.1 s apart (about a minute). Its exit status comes from the final test of the
    // marker, so it exits 0 only if the marker appeared.
    primeira.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("head -c 300000 /dev/zero | tr '\\\\0' a; i=0; while [ ! -f '%1' ] && "
                                   "[ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; [ -f '%1' ]")
                        .arg(marca)});
    // The second process writes 300000 bytes to its output and 300000 to its error stream before
    // touching the marker. If the parent waited on the first process before reading the second,
    // the second would stall on a full pipe and never touch the marker.
    segunda.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("head -c 300000 /dev/zero | tr '\\\\0' b; "
                                              "head -c 300000 /dev/zero | tr '\\\\0' c >&2; touch '%1'")
                                   .arg(marca)});
    ASSERT_TRUE(primeira.waitForStarted() && segunda.waitForStarted());
    // The results come back in the order the processes were given, with the output in saida and
    // the error stream in erros, as the checks below index them.
    const auto saidas = AguardaTodos({&primeira, &segunda});
    // A nonzero status means the first process timed out, which happens when the second was not
    // read while the first was still running.
    EXPECT_EQ(primeira.exitCode(), 0) << "the first process never saw the second get past its output";
    ASSERT_EQ(saidas.size(), 2u);
    EXPECT_EQ(saidas[0].saida.size(), 300000);
    EXPECT_EQ(saidas[1].saida.size(), 300000);
    EXPECT_EQ(saidas[1].erros.size(), 300000);
}
