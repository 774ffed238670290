// Identifying a box already printed: the rules (bar-code layouts, the last-box reversal's age limit, the
// areas that reverse boxes of another origin, the second copy's limit) as tables; the label identification
// dialog on the real station form, on both backends: the reader's text and a typed number run the same
// checks, OK looks the field up again before it closes, the newest box of a product is the greatest number as
// a number, boxes shipped or of a return are not found, and the reasons are checked against their tables.

#include "CaixasFixture.h"

#include "IdentificacaoCaixa.h"
#include "ModuleErrors.h"
#include "RegrasEstorno.h"

using testsupport::MessageLog;
using testsupport::OnNextModal;
using zdb::Value;
namespace IC = IdentificacaoCaixa;

// The first four tests feed tables of inputs to the plain rule functions of IdentificacaoCaixa and
// RegrasEstorno and use no database. The rest use IdentificacaoEtiqueta, a fixture built on
// EstacaoFixture: it configures and opens the station, inserts boxes through the owner connection
// with caixa, and builds the detail dialog TF_ImpressaoEtiquetasDetalhe on the form. Those tests
// drive the dialog either by calling its handlers directly or by running exec with OnNextModal
// acting inside the modal loop. They read the outcome through the dialog's conferido accessors and
// the MessageLog.
TEST(IdentificacaoCaixaRegras, TheBoxNumberOutOfATextRead) {
    // A layout item is a field name, a 1-based start and a length; the simple layout takes 8
    // characters from position 1.
    const std::vector<IC::ItemCodigoBarras> simples = {{QStringLiteral("NUMERO_CAIXA"), 1, 8}};
    const std::vector<IC::ItemCodigoBarras> gs1 = {{QStringLiteral("CODIGO_PRODUTO"), 4, 13},
                                                   {QStringLiteral("NUMERO_CAIXA"), 37, 8},
                                                   {QStringLiteral("CODIGO_FABRICA"), 45, 3}};
    // This text has 44 characters, and positions 37 to 44 hold 00000123, which is where the GS1
    // layout places NUMERO_CAIXA.
    const QString texto44 = QStringLiteral("01078912345000143103020500112612152100000123");
    using S = IC::NumeroLido::Situacao;
    struct Caso {
        const char* oque;
        QString texto;
        std::vector<IC::ItemCodigoBarras> itens;
        bool empresa;
        S situacao;
        QString numero;
    };
    // An empty item list stands for no layout and gives SemLayout. With empresa set, the 3
    // characters at 45 are appended, so texto44 followed by 007 gives 00000123007; without a
    // CODIGO_FABRICA item the result is Invalido, as it is for a layout with no NUMERO_CAIXA.
    // Curto covers an 8-long number read from a 7-character text and a number starting at 9 in
    // that same text.
    const std::vector<Caso> casos = {
        {"no layout of that length", QStringLiteral("00000123"), {}, false, S::SemLayout, {}},
        {"the number alone", QStringLiteral("00000123"), simples, false, S::Lido, QStringLiteral("00000123")},
        {"spaces around the text", QStringLiteral("  00000123 "), simples, false, S::Lido,
         QStringLiteral("00000123")},
        {"the GS1-128 code of the carton", texto44, gs1, false, S::Lido, QStringLiteral("00000123")},
        {"the factory code follows the number", texto44 + QStringLiteral("007"), gs1, true, S::Lido,
         QStringLiteral("00000123007")},
        {"the factory code wanted but not in the layout",
         QStringLiteral("00000123"),
         simples,
         true,
         S::Invalido,
         {}},
        {"a layout without the number",
         QStringLiteral("00000123"),
         {{QStringLiteral("CODIGO_PRODUTO"), 1, 8}},
         false,
         S::Invalido,
         {}},
        {"a text too short for the number", QStringLiteral("0000012"), simples, false, S::Curto, {}},
        {"a number starting past the text",
         QStringLiteral("0000012"),
         {{QStringLiteral("NUMERO_CAIXA"), 9, 4}},
         false,
         S::Curto,
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        const IC::NumeroLido n = IC::DecodificaNumero(c.texto, c.itens, c.empresa);
        EXPECT_EQ(n.situacao, c.situacao);
        // The number is compared only for Lido; other situations leave it unchecked.
        if (c.situacao == S::Lido) {
            EXPECT_EQ(n.numero, c.numero);
        }
    }
}

TEST(IdentificacaoCaixaRegras, TheLastBoxReversalsAgeLimit) {
    struct Caso {
        double idade, limite;
        bool passa;
    };
    // The limit is inclusive: an age of 30 passes a limit of 30, and 30.001 does not.
    for (const Caso& c : std::vector<Caso>{{0, 30, true},
                                           {29.5, 30, true},
                                           {30, 30, true},
                                           {30.001, 30, false},
                                           {31, 30, false},
                                           {5, 5, true},
                                           {6, 5, false}}) {
        SCOPED_TRACE(c.idade);
        EXPECT_EQ(IC::DentroDoLimiteEstorno(c.idade, c.limite), c.passa);
    }
    // The message embeds the limit and the given date text as they are and closes with '!'.
    EXPECT_EQ(IC::MensagemLimiteEstorno(30, QStringLiteral("15/12/2026 14:30:00")),
              QStringLiteral(
                  "ATENÇÃO: Não foi possível estornar a útlima etiqueta produzida.\rA mesma ultrapassou o "
                  "limite de 30 segundos parametrizados. Data Produção Etiqueta: 15/12/2026 14:30:00!"));
}

TEST(IdentificacaoCaixaRegras, TheAreaThatReversesABoxOfAnotherOrigin) {
    // Each known origin letter names its area; an empty or unknown origin gives an empty message.
    const std::vector<std::pair<QString, QString>> casos = {
        {QStringLiteral("M"), QStringLiteral("A Etiqueta 123 deverá ser estornada pelo Miúdos!")},
        {QStringLiteral("P"), QStringLiteral("A Etiqueta 123 deverá ser estornada pela Desossa!")},
        {QStringLiteral("E"), QStringLiteral("A Etiqueta 123 deverá ser estornada pelo Embutidos!")},
        {QStringLiteral("I"), QStringLiteral("A Etiqueta 123 deverá ser estornada pelo Industrializados!")},
        {QStringLiteral("T"), QStringLiteral("A Etiqueta 123 deverá ser estornada pelo Tendal!")},
        {QString(), QString()},
        {QStringLiteral("X"), QString()},
    };
    for (const auto& [origem, texto] : casos)
        EXPECT_EQ(RegrasEstorno::MensagemOutraOrigem(origem, QStringLiteral("123")), texto)
            << qPrintable(origem);
}

TEST(IdentificacaoCaixaRegras, TheSecondCopyLimit) {
    struct Caso {
        Value limite;
        qint64 copias;
        bool marcada, atingido, recusa;
    };
    // atingido is set when the copies reach the limit (2 of 2), or whenever the limit is null or
    // 0. recusa is set only when the limit is reached and the copy is marked; for example, limit 2
    // with 1 copy marked is neither.
    const std::vector<Caso> casos = {
        {Value(2.0), 0, false, false, false}, {Value(2.0), 1, true, false, false},
        {Value(2.0), 2, false, true, false},  {Value(2.0), 2, true, true, true},
        {Value(2.0), 5, true, true, true},    {Value(), 0, false, true, false},
        {Value(), 0, true, true, true},       {Value(0.0), 0, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.copias);
        const RegrasEstorno::LimiteSegundaVia l =
            RegrasEstorno::ConfereLimiteSegundaVia(QStringLiteral("777"), c.limite, c.copias, c.marcada);
        EXPECT_EQ(l.atingido, c.atingido);
        EXPECT_EQ(l.recusa, c.recusa);
        if (l.atingido) {
            // A null limit prints as 0; any other limit is printed with floatToText.
            EXPECT_EQ(l.mensagem,
                      QStringLiteral("A quantidade permitida de 2° Via para etiqueta \"777\" foi atingida. "
                                     "Limite: ") +
                          (c.limite.isNull() ? QStringLiteral("0") : zdb::floatToText(c.limite.toDouble())));
        }
    }
}

// Fixture for the tests on the real dialog; the station is opened per test and boxes are added
// with caixa.
class IdentificacaoEtiqueta : public EstacaoFixture {
protected:
    TF_ImpressaoEtiquetas* estacao() {
        configuraEstacao();
        // The station is configured and then opened; the returned form is the dialog's parent in
        // every test.
        return abreEstacao();
    }
    // A labelled box of product 1001 in order 101, by the station.
    void caixa(const QString& numero, const QString& extra = {}) {
        // The id is the number's integer value, so 00000123 gets id 123. extra, written
        // column=value, adds one column and its value, so expedido=1 adds ', expedido' and ', 1'.
        comoDono(QStringLiteral(
                     "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
                     "peso, tara_total, producao, id_tabela_pcp, id_item_tabela_pcp, id_linha_producao, "
                     "id_parametro_lote, nome_terminal, usuario_criacao%3) VALUES "
                     "(%1, '%2', 1, 20.5, 0.8, 1, 101, 1, 1, 1, 'BALANCA01', 'OPERADOR'%4);")
                     .arg(numero.toLongLong())
                     .arg(numero)
                     .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra.section(u'=', 0, 0))
                     .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra.section(u'=', 1)));
    }
    void manual(TF_ImpressaoEtiquetasDetalhe& d, QCheckBox* modo) {
        // The widgets are set and the mode check box clicked, and then the radio button's handler
        // is called by hand.
        d.AdrockRadioButton2->setChecked(true);
        d.AdrockRadioButton1->setChecked(false);
        modo->click();
        d.AdrockRadioButton2Click();
    }
};

// The reader's text: its layout gives the number, the box is found and the same checks as a typed number run:
// the reversal's open order, the last-box reversal's age.
TEST_P(IdentificacaoEtiqueta, TheReadersTextRunsTheSameChecksAsATypedNumber) {
    TF_ImpressaoEtiquetas* f = estacao();
    ASSERT_NE(f, nullptr);
    caixa(QStringLiteral("00000123"));
    const QString gs1 = QStringLiteral("01078912345000143103020500112612152100000123");
    // One log spans the first three dialogs and is cleared between them.
    MessageLog log;
    {
        TF_ImpressaoEtiquetasDetalhe d(f);
        d.origemChamada = QStringLiteral("ESTORNO_PRODUCAO");
        // The 44-character text yields 00000123, so the box is found, OK is enabled, and the
        // number and id 123 are kept as checked.
        d.LeituraLeitor(gs1);
        EXPECT_EQ(d.Edit1->text(), QStringLiteral("00000123"));
        EXPECT_TRUE(d.SpeedButton2->isEnabled());
        EXPECT_EQ(d.NumeroCaixaConferido(), QStringLiteral("00000123"));
        EXPECT_EQ(d.IdLoteEntradaConferido().toDouble(), 123.0);
        EXPECT_EQ(d.Label10->text(), QStringLiteral("00000123"));
        // A 5-character text matches no layout: the fields are cleared and OK is disabled, with no
        // message shown.
        d.LeituraLeitor(QStringLiteral("12345"));
        EXPECT_FALSE(d.SpeedButton2->isEnabled())
            << "a text of no layout's length changes nothing but the fields";
        EXPECT_TRUE(d.Edit1->text().isEmpty());
        EXPECT_TRUE(log.shown.empty());
    }
    // Closing order 101 makes the identification for a reversal refuse the box and say why.
    comoDono(QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET situacao = 'E' WHERE id_tabela_pcp = 101;"));
    {
        TF_ImpressaoEtiquetasDetalhe d(f);
        d.origemChamada = QStringLiteral("ESTORNO_PRODUCAO");
        d.LeituraLeitor(gs1);
        EXPECT_FALSE(d.SpeedButton2->isEnabled())
            << "a box of a closed order is not confirmed for a reversal";
        EXPECT_FALSE(d.CaixaConferida());
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, QStringLiteral("A Ordem de Produção 101 já foi encerrada."));
    }
    // The order is reopened, and every box's label date is moved 120 seconds back, beyond the age
    // limit.
    comoDono(QStringLiteral(
        "UPDATE zorva_pcp.tabela_pcp SET situacao = 'A' WHERE id_tabela_pcp = 101; "
        "UPDATE zorva_pcp.lote_entrada SET data_etiqueta = add_days(sysdate(), -120.0 / 86400);"));
    log.shown.clear();
    {
        TF_ImpressaoEtiquetasDetalhe d(f);
        d.origemChamada = QStringLiteral("ESTORNO_PRODUCAO");
        // ULTIMA_ETIQUETA turns the age check on; the refusal shows its warning and then leaves
        // through SilentAbort.
        d.v_OrigemEstorno = QStringLiteral("ULTIMA_ETIQUETA");
        EXPECT_THROW(d.LeituraLeitor(gs1), SilentAbort) << "older than the limit: refused";
        EXPECT_FALSE(d.CaixaConferida());
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].caption, QStringLiteral("Atenção"));
    }
    // With the factory code after the number.
    comoDono(QStringLiteral("UPDATE zorva_pcp.parametro_numero_etiqueta SET imprime_empresa = 1;"));
    // With imprime_empresa set, the factory code follows the number, so the 47-character text
    // yields 00000124007, the box with id 124007.
    caixa(QStringLiteral("00000124007"));
    log.shown.clear();
    {
        TF_ImpressaoEtiquetasDetalhe d(f);
        d.LeituraLeitor(QStringLiteral("01078912345000143103020500112612152100000124007"));
        EXPECT_EQ(d.NumeroCaixaConferido(), QStringLiteral("00000124007"));
        EXPECT_TRUE(log.shown.empty());
    }
}

// OK looks the field up again before it closes: a number put into the field after a box passed is not taken
// on the strength of the earlier look-up.
TEST_P(IdentificacaoEtiqueta, OkClosesOnlyOnTheBoxTheFieldHoldsNow) {
    TF_ImpressaoEtiquetas* f = estacao();
    ASSERT_NE(f, nullptr);
    caixa(QStringLiteral("00000123"));
    MessageLog log;
    TF_ImpressaoEtiquetasDetalhe d(f);
    d.origemChamada = QStringLiteral("NORMAL");
    bool okAntes = false, aberto = false;
    // This runs inside the exec loop: it types a valid number, leaves the field so the number is
    // looked up, then replaces the text with no focus change and clicks OK.
    OnNextModal acao([&](QWidget*) {
        QApplication::setActiveWindow(&d);
        d.Edit1->setFocus();
        QTest::keyClicks(d.Edit1, QStringLiteral("00000123"));
        d.Edit3->setFocus();  // leaving the field: its look-up
        okAntes = d.SpeedButton2->isEnabled();
        QTest::keyClicks(d.Edit3, QStringLiteral("1"));
        d.Edit1->setFocus();
        d.Edit1->setText(QStringLiteral("00009999"));  // as a reader or a paste puts it
        d.SpeedButton2->click();
        // Visibility just after the click tells whether OK closed the dialog; reject then ends
        // exec either way.
        aberto = d.isVisible();
        d.reject();
    });
    d.exec();
    EXPECT_TRUE(okAntes);
    EXPECT_TRUE(aberto) << "OK did not close on a number that is no box";
    EXPECT_FALSE(d.CaixaConferida());
    ASSERT_FALSE(log.shown.empty());
    // The last message is the not-found one from OK's own look-up of 00009999.
    EXPECT_EQ(log.shown.back().text,
              QStringLiteral("Número de Etiqueta inexistente ou já expedida!\rCaso a etiqueta "
                             "for expedida, utilize a reimpressão."));
}

// The newest box of a product is the greatest number as a number (10000 after 9999), and the operation acts
// on it; boxes shipped or of a return are found by neither way.
TEST_P(IdentificacaoEtiqueta, TheProductsNewestBoxIsTheGreatestNumberAsANumber) {
    TF_ImpressaoEtiquetas* f = estacao();
    ASSERT_NE(f, nullptr);
    // 9999 and 10000 compare as numbers, so 10000 is the greatest, whereas as text 9999 would be.
    // The shipped box and the return box are numbered higher still and must not be taken as
    // newest.
    caixa(QStringLiteral("9999"));
    caixa(QStringLiteral("10000"));
    caixa(QStringLiteral("20001"), QStringLiteral("expedido=1"));
    caixa(QStringLiteral("20002"), QStringLiteral("id_item_lote_devolucao=5"));
    MessageLog log;
    {
        TF_ImpressaoEtiquetasDetalhe d(f);
        // In the CheckBox2 mode, the product code in Edit2 leads to that product's newest box when
        // the field is left.
        manual(d, d.CheckBox2);
        d.Edit2->setText(QStringLiteral("1001"));
        d.Edit1Exit();
        EXPECT_EQ(d.NumeroCaixaConferido(), QStringLiteral("10000"));
        EXPECT_EQ(d.Edit1->text(), QStringLiteral("10000"));
        EXPECT_TRUE(d.SpeedButton2->isEnabled());
    }
    // In the CheckBox1 mode a typed number is looked up; both excluded boxes give the not-found
    // message and leave OK disabled.
    for (const char* n : {"20001", "20002"}) {
        SCOPED_TRACE(n);
        log.shown.clear();
        TF_ImpressaoEtiquetasDetalhe d(f);
        manual(d, d.CheckBox1);
        d.Edit1->setText(QString::fromLatin1(n));
        d.Edit1Exit();
        EXPECT_FALSE(d.SpeedButton2->isEnabled());
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_TRUE(
            log.shown[0].text.startsWith(QStringLiteral("Número de Etiqueta inexistente ou já expedida!")));
    }
    // The log is cleared for each box, so at most the last box's message remains.
    EXPECT_TRUE(log.shown.size() <= 1u);
}

// The reasons: required, and a code of their table (a second copy's, a reversal's).
TEST_P(IdentificacaoEtiqueta, TheReasonIsRequiredAndMustExist) {
    TF_ImpressaoEtiquetas* f = estacao();
    ASSERT_NE(f, nullptr);
    caixa(QStringLiteral("00000123"));
    struct Caso {
        const char* modo;
        QString motivo;
        QString mensagem;  // empty: accepted
    };
    // The two modes differ in the empty-reason message and in the codes they accept (2 in NORMAL,
    // 4 in ESTORNO_PRODUCAO). A non-numeric code such as abc is reported as not found.
    const std::vector<Caso> casos = {
        {"NORMAL", {}, QStringLiteral("É necessário informar o motivo!")},
        {"NORMAL", QStringLiteral("9"),
         QStringLiteral("O Motivo de Estorno informado(9) não foi encontrado!")},
        {"NORMAL", QStringLiteral("abc"),
         QStringLiteral("O Motivo de Estorno informado(abc) não foi encontrado!")},
        {"NORMAL", QStringLiteral("2"), {}},
        {"ESTORNO_PRODUCAO", {}, QStringLiteral("É necessário informar o motivo do Estorno!")},
        {"ESTORNO_PRODUCAO", QStringLiteral("9"),
         QStringLiteral("O Motivo de Estorno informado(9) não foi encontrado!")},
        {"ESTORNO_PRODUCAO", QStringLiteral("4"), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        SCOPED_TRACE(c.motivo.toStdString());
        MessageLog log;
        TF_ImpressaoEtiquetasDetalhe d(f);
        d.origemChamada = QString::fromLatin1(c.modo);
        // identifica answers the dialog inside its modal loop with the box number and the case's
        // reason.
        OnNextModal acao([&](QWidget*) { caixas::identifica(QStringLiteral("00000123"), c.motivo)(&d); });
        const int r = d.exec();
        if (c.mensagem.isEmpty()) {
            // An accepted dialog shows no message and keeps the checked number.
            EXPECT_EQ(r, QDialog::Accepted);
            EXPECT_TRUE(log.shown.empty());
            EXPECT_EQ(d.NumeroCaixaConferido(), QStringLiteral("00000123"));
        } else {
            // A refused reason rejects the dialog with exactly its one message.
            EXPECT_EQ(r, QDialog::Rejected);
            ASSERT_EQ(log.shown.size(), 1u);
            EXPECT_EQ(log.shown[0].text, c.mensagem);
        }
    }
}

// Every test of the fixture runs once per backend.
INSTANTIATE_BOTH_BACKENDS(IdentificacaoEtiqueta);
