// Product entry at the station, driven by keys and named controls on both backends: what the product field
// takes (portioned bar codes, internal labels, a keyboard reader's EAN-13 codes) and refuses, the weight
// window, the tare, the standard weight, the pieces and the print and production dates.

#include "EstacaoFixture.h"
#include "PtyLeitor.h"

#include "EntradaProduto.h"
#include "Ordens.h"
#include "RegrasProduto.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QScopeGuard>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using testsupport::MessageLog;

namespace {

// 3001, 5.250 kg gross, 5.000 kg net, 10 pieces, produced 15/01/2026; and a second portion of 5.050 kg net.
const QString kPorcionado = QStringLiteral("F0000300100525000500001015012026");
// A second portion whose net weight differs from the first one's, so its entry can be told apart:
// Peso_Gravar moves from 5.0 kg to 5.05 kg when it is read.
const QString kPorcionado2 = QStringLiteral("F0000300100530000505001015012026");

// Returns the first shown message whose text matches exactly, or null when there is none. A null
// result converts to false, so the QTRY macros can poll it until a message arrives from the event
// loop.
const MessageRequest* mensagem(const MessageLog& log, const QString& texto) {
    for (const MessageRequest& r : log.shown)
        if (r.text == texto) return &r;
    return nullptr;
}

// Joins every shown text with " | " so that a failed expectation prints what the station actually
// said. It returns an empty string when nothing was shown.
QString textos(const MessageLog& log) {
    QStringList t;
    for (const MessageRequest& r : log.shown) t << r.text;
    return t.join(QStringLiteral(" | "));
}

using estacao_teste::Pty;

}  // namespace

// Adds operator and order data on top of EstacaoFixture and gives each test a few steps: open a
// station on a line, start production and type into the product field. Each helper that changes
// configuration writes through comoDono, and the tests call these helpers before produz opens the
// station.
class EntradaProdutoTest : public EstacaoFixture {
protected:
    // Runs the base set-up first, so the database and the station configuration exist before the
    // lot permissions and the order item below are written.
    void SetUp() override {
        EstacaoFixture::SetUp();
        // A skipped or failed base set-up leaves no schema to write into, so nothing more is
        // executed.
        if (IsSkipped() || HasFatalFailure()) return;
        // The operator may use every production lot, so that starting production on any line finds its lot.
        exec(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_lote_usuario (id_parametro_lote, usuario) SELECT "
            "id_parametro_lote, 'OPERADOR' FROM zorva_pcp.parametro_lote WHERE id_parametro_lote NOT "
            "IN (SELECT id_parametro_lote FROM zorva_pcp.parametro_lote_usuario WHERE usuario = "
            "'OPERADOR')"));
        // A product entered on a scheduled order takes its order item's lot, of the line's origin: the
        // carcass order's hindquarter is produced under the carcass lot (origin 'T').
        comoDono(QStringLiteral(
            "UPDATE zorva_pcp.item_tabela_pcp SET id_parametro_lote = 16 WHERE id_item_tabela_pcp = 7;"));
    }
    // Line 1 identifies the product to produce by its EAN-13 code, read by the line's reader.
    void identificaPorCodigoBarra() {
        comoDono(
            QStringLiteral("UPDATE zorva_pcp.linha_producao SET identifica_produto_produzir = 'B', "
                           "localiza_op_said_prod_codbarra = 0 WHERE id_linha_producao = 1;"));
    }
    // The operator also works the sausage line.
    void liberaEmbutidos() {
        comoDono(
            QStringLiteral("UPDATE zorva_rh.funcionario SET imprimir_etiqueta_embutidos = 1 WHERE username = "
                           "'OPERADOR'; INSERT INTO zorva_pcp.usuario_linha_producao (id_linha_producao, "
                           "usuario) VALUES (4, 'OPERADOR');"));
    }
    // Writes 1 or 0 into the operator's standard-weight flag. Calling it with false lets a loop in
    // one test undo what an earlier pass turned on.
    void pesoPadraoDoOperador(bool usa = true) {
        comoDono(QStringLiteral("UPDATE zorva_rh.funcionario SET utiliza_peso_padrao = %1 WHERE username = "
                                "'OPERADOR';")
                     .arg(usa ? 1 : 0));
    }
    // The station on the line, production started, the product field focused.
    TF_ImpressaoEtiquetas* produz(double linha) {
        // Opens the station on the given line; the line number is passed as a double, as the
        // fixture's abreEstacao takes it.
        TF_ImpressaoEtiquetas* f = abreEstacao(linha);
        // Starting production comes before the focus, so the product field's enter and exit
        // handlers run in a station that is already producing.
        f->B_ProducaoClick();
        f->Edit2->setFocus();
        return f;
    }
    // Types a code into the product field, as the operator or a reader does, and presses Enter.
    void digita(TF_ImpressaoEtiquetas* f, const QString& codigo) {
        // The field must hold the focus, or the key events below would go to whichever widget has
        // it.
        f->Edit2->setFocus();
        // Clearing the field stops the new code from being appended to the previous product's
        // code.
        f->Edit2->clear();
        // With an empty code nothing is typed, and the only key sent is the Return below; the
        // blank-entry test relies on this.
        QTest::keyClicks(f->Edit2, codigo);
        // Return ends the entry, which runs the product field's exit handling synchronously inside
        // this call.
        QTest::keyClick(f->Edit2, Qt::Key_Return);
    }
};

TEST_P(EntradaProdutoTest, APortionedCodeOf32CharactersIsEnteredAndOneOf30IsRefused) {
    configuraEstacao();
    liberaEmbutidos();
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(4);
    digita(f, kPorcionado);
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
    EXPECT_TRUE(f->estado.leituraEtiquetaPorcionado);
    EXPECT_EQ(f->estado.codigo_produto_new, QStringLiteral("3001"));
    EXPECT_EQ(f->Label5->text(), QStringLiteral("LINGUIÇA TOSCANA 5KG"));
    EXPECT_EQ(f->Label5->font().pointSize(), 24);
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 10) << "the portion's pieces";
    EXPECT_EQ(f->estado.etiquetaPorcionado.pesoLiquido, Peso::Kg(5.0));
    EXPECT_EQ(f->AdrockDateTimeEdit1->date(), QDate(2026, 1, 15)) << "the portion's production date";
    // The portion's own production date is locked: the date editor is disabled and the fixed-date
    // box is checked.
    EXPECT_FALSE(f->AdrockDateTimeEdit1->isEnabled());
    EXPECT_TRUE(f->cbDataFixa->isChecked());

    // Weighing is switched on first, so the refusal can be seen switching it off.
    f->b_Liga->setChecked(true);
    // The first 30 characters of the valid code, two characters short of a portion code.
    digita(f, kPorcionado.left(30));
    ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log));
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Station);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Código de Barras de Porcionados inválido!"));
    EXPECT_EQ(log.shown[0].fontSize, 15);
    EXPECT_EQ(log.shown[0].buttons, QStringList{QStringLiteral("&OK")});
    EXPECT_FALSE(f->b_Liga->isChecked()) << "weighing off";
    // The short code stays in codigo_produto_new as typed, because no product was decoded from it.
    EXPECT_EQ(f->estado.codigo_produto_new, kPorcionado.left(30)) << "no product decoded";
    // After the refusal the focus goes back to the product field for a new read.
    EXPECT_EQ(QApplication::focusWidget(), f->Edit2);
}

// A portion's label is confirmed at once under automatic weighing, but only once the entry is over: the
// confirmation is queued after the product field's exit, never run inside it.
TEST_P(EntradaProdutoTest, APortionsConfirmationRunsAfterTheEntryNotInsideIt) {
    configuraEstacao();
    liberaEmbutidos();
    pesoPadraoDoOperador();
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(4);
    // Counts the clicks on the confirm button; each automatic confirmation arrives as one click
    // signal.
    QSignalSpy confirmacoes(f->BitBtn3, &QPushButton::clicked);
    digita(f, kPorcionado);
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
    ASSERT_TRUE(f->CheckBox5->isChecked()) << "a fixed standard weight";
    EXPECT_FALSE(f->CheckBox5->isEnabled());
    EXPECT_TRUE(f->CheckBox2->isEnabled());
    EXPECT_FALSE(f->CheckBox2->isChecked());
    // The standard-weight editor stays hidden because the net weight comes from the portion code.
    EXPECT_FALSE(f->ndtPesoPadrao->isVisible()) << "the portion brings its own weight";
    EXPECT_TRUE(f->BitBtn3->isEnabled());
    EXPECT_TRUE(f->LedConfirma->Ligada());
    EXPECT_EQ(f->lblPesoBruto->text(), QStringLiteral("5.250"));
    EXPECT_EQ(f->lblPesoLiq->text(), QStringLiteral("5.000"));
    EXPECT_EQ(f->estado.Peso_Gravar, Peso::Kg(5.0));
    // Lets any queued confirmation run before counting, so a count of zero here really means none
    // was queued without automatic weighing.
    QApplication::processEvents();
    EXPECT_EQ(confirmacoes.count(), 0) << "without automatic weighing the operator confirms";

    // CheckBox2 is the automatic-weighing box that the expectation on the previous line names.
    f->CheckBox2->setChecked(true);
    digita(f, kPorcionado2);
    // Checked right after digita returns and before any event processing, so a confirmation run
    // inside the exit handler would already show up as a count of one.
    EXPECT_EQ(confirmacoes.count(), 0) << "not inside the exit handler";
    EXPECT_EQ(f->estado.Peso_Gravar, Peso::Kg(5.05));
    // Processes events until the queued confirmation has clicked once, for at most 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(confirmacoes.count(), 1, 20000);
}

// The least box the scale takes: on the carcass line the gross weight less 90 %; with an order item, the
// gross weight less the item's packaging variation (order item 1 of the deboning line's order, 40 %).
TEST_P(EntradaProdutoTest, TheGrossWeightWindowOnADeboningAndOnACarcassLine) {
    // Both products get a gross weight of 10 kg, and order item 1 gets a 40 % packaging variation.
    // Worked through: 10 less 40 % gives the deboning line's least box of 6, and 10 less 90 %
    // gives the carcass line's least box of 1.
    configuraEstacao();
    comoDono(
        QStringLiteral("UPDATE zorva_ven.produto SET peso_bruto = 10 WHERE codigo_produto IN (1001, 9001); "
                       "UPDATE zorva_pcp.item_tabela_pcp SET percentual_variacao_embalagem = 40 WHERE "
                       "id_item_tabela_pcp = 1;"));
    // minimo and maximo are the window each line is expected to set; limite is the least box the
    // scale takes, derived as above.
    struct Caso {
        double linha;
        const char* produto;
        const char* descricao;
        double minimo, maximo, limite;
    };
    for (const Caso& c : {Caso{1, "1001", "PICANHA BOVINA RESFRIADA", 7, 17, 6},
                          Caso{3, "9001", "QUARTO TRASEIRO BOVINO", 9, 19, 1}}) {
        // Tags any failure with the product code of the case that produced it.
        SCOPED_TRACE(c.produto);
        MessageLog log;
        TF_ImpressaoEtiquetas* f = produz(c.linha);
        digita(f, QString::fromLatin1(c.produto));
        EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
        EXPECT_EQ(f->Label5->text(), QString::fromUtf8(c.descricao));
        EXPECT_EQ(f->estado.peso_minimo, Peso::Kg(c.minimo));
        EXPECT_EQ(f->estado.peso_maximo, Peso::Kg(c.maximo));
        EXPECT_EQ(f->estado.limite_peso, Peso::Kg(c.limite)) << "the scale's least box";
        EXPECT_TRUE(f->estado.detalhesProdutoAbertos);
        // Each case opens its own station on its own line, so the previous one is closed first.
        fechaEstacao();
    }
}

// An internal label, bare or wrapped between '=' and '&', resolves to product 1001. After the
// entry the field holds the product code, not the label.
TEST_P(EntradaProdutoTest, AnInternalLabelEntersItsProductWithoutTheLeadingZeros) {
    configuraEstacao();
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(1);
    for (const QString& etiqueta :
         {QStringLiteral("1234567890000010011234"), QStringLiteral("=1234567890000010011234&")}) {
        SCOPED_TRACE(qPrintable(etiqueta));
        digita(f, etiqueta);
        EXPECT_EQ(f->Edit2->text(), QStringLiteral("1001"));
        EXPECT_EQ(f->estado.codigo_produto_new, QStringLiteral("1001"));
        EXPECT_EQ(f->Label5->text(), QStringLiteral("PICANHA BOVINA RESFRIADA"));
        // The label's product code is not kept once the product has been entered.
        EXPECT_TRUE(f->estado.codigoProtudoEtiquetaInterna.isEmpty());
        EXPECT_FALSE(f->estado.v_utilizaQRCODE);
    }
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
    // A label of another product than the labels already read for the box puts theirs back.
    f->estado.etiquetaInterna.push_back({1, 1002, QStringLiteral("1234567890000010021234")});
    digita(f, QStringLiteral("1234567890000010011234"));
    ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log));
    // A standard message with font 20 and no sound, unlike the station messages elsewhere in this
    // file.
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Standard);
    EXPECT_EQ(log.shown[0].text,
              QStringLiteral("Etiqueta pertence ao produto (1001), diferente do produto da produção!"));
    EXPECT_EQ(log.shown[0].fontSize, 20);
    EXPECT_TRUE(log.shown[0].sound.isEmpty());
    // The product of the labels already read, 1002, is put back into the field.
    EXPECT_EQ(f->Edit2->text(), QStringLiteral("1002"));
    EXPECT_TRUE(f->estado.codigoProtudoEtiquetaInterna.isEmpty());
}

// Entering "0" or a blank clears a product that was entered before. Only the blank also moves on
// to the pieces and is refused there.
TEST_P(EntradaProdutoTest, ZeroOrBlankEntersNoProduct) {
    configuraEstacao();
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(1);
    for (const QString& nada : {QStringLiteral("0"), QString()}) {
        SCOPED_TRACE(nada.isEmpty() ? "blank" : "zero");
        // Each pass first enters 1001, so there is a description, pieces and an enabled balance
        // button to clear.
        digita(f, QStringLiteral("1001"));
        ASSERT_EQ(f->Label5->text(), QStringLiteral("PICANHA BOVINA RESFRIADA"));
        ASSERT_EQ(f->AdrockSpinEdit1->value(), 10);
        EXPECT_TRUE(f->B_SaldoProducao->isEnabled());
        // Messages from the valid entry are dropped, so only those caused by "0" or a blank are
        // counted.
        log.shown.clear();
        digita(f, nada);
        EXPECT_TRUE(f->Label5->text().isEmpty());
        EXPECT_EQ(f->AdrockSpinEdit1->value(), 0);
        EXPECT_FALSE(f->B_SaldoProducao->isEnabled());
        EXPECT_FALSE(f->CheckBox5->isEnabled());
        // The typed text is kept as is: "0" or an empty string.
        EXPECT_EQ(f->estado.codigo_produto_new, nada);
        if (nada.isEmpty()) {
            // Enter goes on to the pieces, which want a product first.
            ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log));
            EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Standard);
            EXPECT_EQ(log.shown[0].text,
                      QStringLiteral("Operação não permitida!\rInforme o produto que será produzido."));
            EXPECT_EQ(log.shown[0].fontSize, 15);
            EXPECT_TRUE(log.shown[0].sound.isEmpty());
            EXPECT_EQ(QApplication::focusWidget(), f->Edit2);
        } else {
            EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
        }
    }
}

TEST_P(EntradaProdutoTest, AnEAN13CodeFromAKeyboardReader) {
    // Keyboard-reader entry of an EAN-13 code: non-digits are dropped while typing, and Return
    // within the reader's time enters the product. An unknown code is refused and switches
    // weighing off, and keys left without a Return are cleared when the reader's timer runs out.
    configuraEstacao();
    identificaPorCodigoBarra();
    // No WHERE clause, so every scale-parameter row gets the keyboard reader type.
    exec(QStringLiteral("UPDATE zorva_pcp.parametro_balanca SET tipo_leitor = 'L'"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(1);
    // Confirms the line identifies its product by bar code before reading a code.
    ASSERT_TRUE(f->IdentificaProdutoCodigoBarra());
    // The reader's timer is looked up by its object name among the station's children.
    QTimer* timer = f->findChild<QTimer*>(QStringLiteral("TimerLeitorUSB"));
    ASSERT_TRUE(timer);
    // The 'X' stands for a stray key; only the digits reach the field.
    QTest::keyClicks(f->Edit2, QStringLiteral("78912345X00014"));
    EXPECT_EQ(f->Edit2->text(), QStringLiteral("7891234500014")) << "a reader's code is digits only";
    EXPECT_EQ(f->estado.codigoEAN13Lido, QStringLiteral("7891234500014"));
    // The timer starts with the first keys and clears the field if no Return arrives in time.
    EXPECT_TRUE(timer->isActive());
    QTest::keyClick(f->Edit2, Qt::Key_Return);
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
    EXPECT_EQ(f->Edit2->text(), QStringLiteral("1001"));
    EXPECT_EQ(f->Label5->text(), QStringLiteral("PICANHA BOVINA RESFRIADA"));
    // The code just used moves to codigoEAN13LidoOld, and the pending code is emptied for the next
    // read.
    EXPECT_EQ(f->estado.codigoEAN13LidoOld, QStringLiteral("7891234500014"));
    EXPECT_TRUE(f->estado.codigoEAN13Lido.isEmpty());
    EXPECT_FALSE(timer->isActive()) << "Enter came within the reader's time";

    // Weighing is on, so the refusal of the unknown code can be seen switching it off.
    f->b_Liga->setChecked(true);
    f->Edit2->clear();
    QTest::keyClicks(f->Edit2, QStringLiteral("7891234599996"));
    QTest::keyClick(f->Edit2, Qt::Key_Return);
    ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log));
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Station);
    EXPECT_EQ(log.shown[0].text,
              QStringLiteral("Produto não localizado. Verifique o código GTIN-13 informado."));
    EXPECT_EQ(log.shown[0].fontSize, 15);
    EXPECT_TRUE(f->Edit2->text().isEmpty());
    EXPECT_TRUE(f->Label5->text().isEmpty());
    EXPECT_FALSE(f->b_Liga->isChecked());

    // Keys that no Enter ends are cleared after the reader's time.
    QTest::keyClicks(f->Edit2, QStringLiteral("789"));
    EXPECT_EQ(f->Edit2->text(), QStringLiteral("789"));
    // Waits, for at most 20 seconds, until the timer has cleared the unfinished keys.
    QTRY_VERIFY_WITH_TIMEOUT(f->Edit2->text().isEmpty(), 20000);
}

// A keyboard reader on a line that takes product codes: an EAN-13 code with its check digit right enters the
// product of that code; with a wrong check digit it is taken as the product code it spells, which no order of
// the line makes.
TEST_P(EntradaProdutoTest, AnEAN13CodeTypedOnALineOfProductCodes) {
    configuraEstacao();
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(1);
    // This line takes product codes, not bar codes, unlike the keyboard-reader test above.
    ASSERT_FALSE(f->IdentificaProdutoCodigoBarra());
    // A code whose check digit is right enters the product registered with that EAN code, 1001.
    digita(f, QStringLiteral("7891234500014"));
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
    EXPECT_EQ(f->Edit2->text(), QStringLiteral("1001"));
    EXPECT_EQ(f->estado.codigo_produto_new, QStringLiteral("1001"));
    EXPECT_EQ(f->Label5->text(), QStringLiteral("PICANHA BOVINA RESFRIADA"));
    // Only the last digit differs, which makes the check digit wrong, so the 13 digits are
    // searched as a product code.
    digita(f, QStringLiteral("7891234500015"));
    ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log));
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Station);
    EXPECT_EQ(log.shown[0].text,
              QStringLiteral("Não existe Ordem de Produção ativa para o Produto 7891234500015!"));
    EXPECT_EQ(f->estado.codigo_produto_new, QStringLiteral("7891234500015")) << "no product of an EAN code";
    // No order was found for it, so the order id is 0.
    EXPECT_EQ(f->Ordens().IdTabelaPcp(), 0);
    EXPECT_TRUE(f->Edit2->text().isEmpty()) << "the station is no longer ready";
    // The field is emptied and disabled, so the station takes no further entry.
    EXPECT_FALSE(f->Edit2->isEnabled());
}

// A serial reader's EAN-13 code enters its product; the keyboard reader's clock does not clear it afterwards.
TEST_P(EntradaProdutoTest, AnEAN13CodeFromASerialReader) {
    // The pseudo-terminal plays the serial reader: what the test writes to it arrives on the
    // station's port.
    Pty pty;
    ASSERT_TRUE(pty.ok());
    configuraEstacao();
    identificaPorCodigoBarra();
    zdb::Query q(&ownerDatabase());
    // COM8 is mapped to the pseudo-terminal's path through the environment, before the station
    // opens its port.
    qputenv("ZORVA_DEVICES_COM8", pty.caminho().toLocal8Bit());
    // The variable is removed when the test leaves by any path, including a failed ASSERT, so
    // later tests see no COM8 mapping.
    const auto semPorta = qScopeGuard([] { qunsetenv("ZORVA_DEVICES_COM8"); });
    // The query runs on the owner connection. The reader's end string is bound as a parameter, so
    // the carriage return reaches the column as one character.
    q.SetSQL(
        QStringLiteral("UPDATE zorva_pcp.parametro_balanca SET tipo_leitor = 'S', porta_leitor = 'COM8', "
                       "string_fim_leitor = :fim, bits_segundos_leitor = 9600, bits_dados_leitor = 8, "
                       "bits_parada_leitor = 1"));
    q.ParamByName(QStringLiteral("fim")).SetAsString(QStringLiteral("\r"));
    q.ExecSQL();
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(1);
    // The port must be open before anything is written, or the reads below would be lost.
    ASSERT_TRUE(f->Balancas().PortaLeitorAberta());
    struct Caso {
        const char* leitura;
        const char* produto;
        const char* descricao;
    };
    for (const Caso& c : {Caso{"7891234500014\r", "1001", "PICANHA BOVINA RESFRIADA"},
                          Caso{"7891234500021\r", "1002", "CONTRAFILÉ BOVINO RESFRIADO"}}) {
        SCOPED_TRACE(c.produto);
        // Each read ends with the "\r" configured above as the reader's end string.
        pty.escrever(QByteArray(c.leitura));
        // The serial data arrives through the event loop, so the field is polled until it shows
        // the product, for at most 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(f->Edit2->text(), QString::fromLatin1(c.produto), 20000);
        EXPECT_EQ(f->estado.codigo_produto_new, QString::fromLatin1(c.produto));
        EXPECT_EQ(f->Label5->text(), QString::fromUtf8(c.descricao));
        // trimmed() drops the "\r" terminator, leaving the 13 digits the station keeps.
        EXPECT_EQ(f->estado.codigoEAN13LidoOld, QString::fromLatin1(c.leitura).trimmed());
        // The keyboard reader's timer stays stopped, so nothing clears the entered product
        // afterwards.
        EXPECT_FALSE(f->Entrada().TimerLeitorUSB->isActive()) << "the product stays in the field";
    }
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
    // A code with no registered product, refused as on the keyboard reader.
    pty.escrever(QByteArray("7891234599996\r"));
    QTRY_VERIFY_WITH_TIMEOUT(
        mensagem(log, QStringLiteral("Produto não localizado. Verifique o código GTIN-13 informado.")), 20000);
    EXPECT_TRUE(f->Edit2->text().isEmpty());
    EXPECT_TRUE(f->Label5->text().isEmpty());
}

TEST_P(EntradaProdutoTest, TheCarcassTareAndTheContainerOnTopOfTheBox) {
    configuraEstacao();
    liberaEmbutidos();
    comoDono(
        QStringLiteral("UPDATE zorva_pcp.parametros SET tara_carretilha = 2.5 WHERE codigo_empresa = 1; "
                       "UPDATE zorva_ven.produto SET tara_gancheira = 1.2 WHERE codigo_produto = 9001;"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(3);
    digita(f, QStringLiteral("9001"));
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
    // 0.4 + 2.5 + 1.2 = 4.1 kg.
    EXPECT_EQ(f->estado.p_tara, Peso::Kg(4.1))
        << "order packaging 0.4, company trolley 2.5, product hanger 1.2";
    EXPECT_EQ(f->lblTara->text(), QStringLiteral("4.100"));
    EXPECT_EQ(f->lblCarretilha->text(), QStringLiteral("2.500"));
    EXPECT_EQ(f->lblGancheira->text(), QStringLiteral("1.200"));
    // The scale context holds a plain double, so it is compared within 1e-9.
    EXPECT_NEAR(f->Balancas().Contexto().p_tara, 4.1, 1e-9) << "the scale deducts the tare shown";
    fechaEstacao();

    // A second station, on the sausage line, with product 3001.
    TF_ImpressaoEtiquetas* g = produz(4);
    digita(g, QStringLiteral("3001"));
    // The industrial container panel must be on screen before its fields are used.
    ASSERT_TRUE(g->pnlTaraRecipienteIndustrial->isVisible());
    // 0.250 + 18.500 = 18.750.
    EXPECT_EQ(g->lblTara->text(), QStringLiteral("18.750")) << "box 0.250 in the steel trolley 18.500";
    g->edtVaras->setValue(4);
    // 18.750 + 4 × 0.350 = 18.750 + 1.400 = 20.150.
    EXPECT_EQ(g->lblTara->text(), QStringLiteral("20.150")) << "and four rods of 0.350";
    EXPECT_EQ(g->estado.p_tara, Peso::Kg(20.15));
    EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
}

// What the screen shows as the tare is what the weighing deducts: a tare below zero is not used.
TEST_P(EntradaProdutoTest, ANegativeTareIsRefusedAndTheScreenShowsTheTareUsed) {
    configuraEstacao();
    comoDono(
        QStringLiteral("UPDATE zorva_pcp.parametros SET tara_carretilha = -5 WHERE codigo_empresa = 1;"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(3);
    digita(f, QStringLiteral("9001"));
    ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log));
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Warning);
    EXPECT_EQ(log.shown[0].text, RegrasProduto::MensagemTaraNegativa());
    // The tare falls to 0, and each part shown on screen reads 0 with it.
    EXPECT_EQ(f->estado.p_tara, Peso::Kg(0));
    EXPECT_EQ(f->lblTara->text(), QStringLiteral("0.000"));
    EXPECT_EQ(f->lblCarretilha->text(), QStringLiteral("0.000"));
    EXPECT_EQ(f->lblGancheira->text(), QStringLiteral("0.000"));
    // The scale deducts the same 0 that the screen shows.
    EXPECT_EQ(f->Balancas().Contexto().p_tara, 0);
    // Without a usable tare there is nothing to confirm, so the button and its indicator stay off.
    EXPECT_FALSE(f->BitBtn3->isEnabled());
    EXPECT_FALSE(f->LedConfirma->Ligada());
}

// The liver in its returnable crate, here packed without reading internal labels (its offal order item would
// otherwise want them read, which this station does not do).
TEST_P(EntradaProdutoTest, PlasticPackagingWithAndWithoutStandardWeight) {
    configuraEstacao();
    comoDono(QStringLiteral(
        "UPDATE zorva_pcp.linha_producao SET informar_qtde_pecas = 1 WHERE id_linha_producao = 2; "
        "UPDATE zorva_ven.produto SET permite_peso_padrao = 1, tipo_peso_padrao = 'A', "
        "exige_etiqueta_interna = 0 "
        "WHERE codigo_produto = 2001;"));
    // The same entry is made once weighed and once with the operator's standard weight, each on a
    // fresh station.
    for (const bool pesoPadrao : {false, true}) {
        SCOPED_TRACE(pesoPadrao ? "standard weight" : "weighed");
        pesoPadraoDoOperador(pesoPadrao);
        MessageLog log;
        TF_ImpressaoEtiquetas* f = produz(2);
        digita(f, QStringLiteral("2001"));
        EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
        EXPECT_EQ(f->AdrockSpinEdit1->value(), 1);
        // 0.3 + 0.1 − (0.3 − 0.1) = 0.4 − 0.2 = 0.2 kg.
        EXPECT_EQ(f->estado.p_tara, Peso::Kg(0.2)) << "crate 0.3 and a bag 0.1, less the crate's 0.3 - 0.1";
        EXPECT_EQ(f->lblTara->text(), QStringLiteral("0.200"));
        EXPECT_EQ(f->estado.taraAgregada, Peso::Kg(0.3));
        EXPECT_EQ(f->estado.peso_embalagem_agregado, Peso::Kg(0.1));
        const ContextoPesagem c = f->Balancas().Contexto();
        EXPECT_EQ(c.vUtilizaEmbalagemPlastica, 1) << "the scale adds the crate to the gross weight";
        EXPECT_NEAR(c.taraAgregada, 0.3, 1e-9);
        EXPECT_NEAR(c.p_tara, 0.2, 1e-9);
        // The standard-weight box follows the operator's flag set for this pass.
        EXPECT_EQ(f->CheckBox5->isChecked(), pesoPadrao);
        if (pesoPadrao) {
            // The editor starts at the standard gross weight, 18.2 kg.
            EXPECT_NEAR(f->ndtPesoPadrao->value(), 18.2, 1e-9);
            // Return on the editor computes the weights from it.
            QTest::keyClick(f->ndtPesoPadrao, Qt::Key_Return);
            // 18.200 − 0.100 + 0.300 = 18.400.
            EXPECT_EQ(f->lblPesoBruto->text(), QStringLiteral("18.400"))
                << "18.200 less the bag, plus the crate";
            EXPECT_EQ(f->lblPesoLiq->text(), QStringLiteral("18.000"));
            EXPECT_EQ(f->estado.Peso_Gravar, Peso::Kg(18.0));
            EXPECT_TRUE(f->BitBtn3->isEnabled());
            EXPECT_TRUE(f->LedConfirma->Ligada());
        }
        fechaEstacao();
    }
}

// Without its nominal net weight a standard-weight product is not weighed: the operator is told, once, and
// no confirmation records 0 kg.
TEST_P(EntradaProdutoTest, AStandardWeightProductWithoutItsNetWeightIsNotWeighed) {
    // Product 3001's net weight is set to NULL, which the operator's standard weight cannot do
    // without.
    configuraEstacao();
    liberaEmbutidos();
    pesoPadraoDoOperador();
    comoDono(QStringLiteral("UPDATE zorva_ven.produto SET peso_liquido = NULL WHERE codigo_produto = 3001;"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(4);
    digita(f, QStringLiteral("3001"));
    ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log));
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Standard);
    EXPECT_EQ(log.shown[0].text, RegrasProduto::MensagemPesoPadraoSemPesoLiquido());
    // This warning plays the "Erro" sound.
    EXPECT_EQ(log.shown[0].sound, QStringLiteral("Erro"));
    ASSERT_TRUE(f->CheckBox5->isChecked());
    EXPECT_EQ(f->lblPesoLiq->text(), QStringLiteral("0.000"));
    EXPECT_FALSE(f->BitBtn3->isEnabled());
    // A weight typed into the editor does not make up for it.
    f->ndtPesoPadrao->setFocus();
    // 5.25 typed by the operator still leaves nothing to record.
    f->ndtPesoPadrao->setValue(5.25);
    QTest::keyClick(f->ndtPesoPadrao, Qt::Key_Return);
    EXPECT_FALSE(f->BitBtn3->isEnabled());
    EXPECT_FALSE(f->LedConfirma->Ligada());
    EXPECT_EQ(f->estado.Peso_Gravar, Peso::Kg(0));
    // With its net weight the product is weighed by it.
    comoDono(QStringLiteral("UPDATE zorva_ven.produto SET peso_liquido = 5 WHERE codigo_produto = 3001;"));
    // Rereads the product's standard weight after the database change; the station does not pick
    // it up by itself.
    f->AtualizaPesoPadrao();
    QTest::keyClick(f->ndtPesoPadrao, Qt::Key_Return);
    EXPECT_TRUE(f->BitBtn3->isEnabled());
    EXPECT_EQ(f->estado.Peso_Gravar, Peso::Kg(5.0));
    // Still the one message from the first entry: it is not repeated.
    EXPECT_EQ(log.shown.size(), 1u);
}

// The order item's range for 1001 is 10 to 12 pieces, with both ends accepted. With the check on,
// 9 and 13 are refused and 0 passes; with the check off every count passes.
TEST_P(EntradaProdutoTest, PiecesAgainstTheOrderItemsRangeWithAndWithoutTheLotsCheck) {
    configuraEstacao();
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(1);
    digita(f, QStringLiteral("1001"));
    ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log));
    // Label16 shows the description of the order item's lot.
    EXPECT_EQ(f->Label16->text(), QStringLiteral("LOTE DESOSSA")) << "the order item's lot";
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 10) << "the product's packs; the range is 10 to 12";
    const QString fora = QStringLiteral(
        "A quantidade de peças informada está fora do intervalo configurado em Programação de Produção - "
        "Detalhes Programação de Produção - Aba - Produtos a Produzir (10 a 12) !");
    struct Caso {
        int pecas;
        bool confere;
        bool aceita;
    };
    // Each count is tried with the check on (confere) and off, in that order.
    for (const Caso& c :
         {Caso{0, true, true}, Caso{9, true, false}, Caso{10, true, true}, Caso{12, true, true},
          Caso{13, true, false}, Caso{0, false, true}, Caso{9, false, true}, Caso{10, false, true},
          Caso{12, false, true}, Caso{13, false, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 pieces, %2")
                         .arg(c.pecas)
                         .arg(c.confere ? "checked" : "unchecked")
                         .toStdString());
        // Each case counts only its own messages.
        log.shown.clear();
        // The check is switched on or off directly in the station's state, not through the
        // database.
        f->estado.valida_qtde_peca = c.confere ? 1 : 0;
        f->AdrockSpinEdit1->setFocus();
        // Selecting everything makes the typed number replace the previous count.
        f->AdrockSpinEdit1->selectAll();
        QTest::keyClicks(f->AdrockSpinEdit1, QString::number(c.pecas));
        ASSERT_EQ(f->AdrockSpinEdit1->value(), c.pecas);
        // Set to false before Return, so an accepted count is shown by weighing turning active
        // again.
        f->estado.pesagemAtiva = false;
        QTest::keyClick(f->AdrockSpinEdit1, Qt::Key_Return);
        if (c.aceita) {
            EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
            EXPECT_EQ(QApplication::focusWidget(), f->Edit2);
            EXPECT_TRUE(f->estado.pesagemAtiva);
        } else {
            ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log));
            EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Station);
            EXPECT_EQ(log.shown[0].text, fora);
            EXPECT_EQ(log.shown[0].fontSize, 13);
            // A refused count keeps the focus and the typed number, so the operator can correct
            // it.
            EXPECT_EQ(QApplication::focusWidget(), f->AdrockSpinEdit1) << "the pieces are given again";
            EXPECT_EQ(f->AdrockSpinEdit1->value(), c.pecas);
            EXPECT_FALSE(f->estado.pesagemAtiva);
        }
    }
    // An order whose boxes take slaughter lots: the pieces come from the lots, a wrong count is dropped.
    comoDono(
        QStringLiteral("UPDATE zorva_pcp.tabela_pcp SET lote_abate_etiqueta = 1 WHERE id_tabela_pcp = 101;"));
    // Reloads the order's details so the station sees the change just written.
    f->Entrada().ReabreDetalhes();
    log.shown.clear();
    f->estado.valida_qtde_peca = 1;
    // Leaving the product field on such an order goes to the slaughter lot's number first.
    f->AdrockSpinEdit1->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), f->dbeNumeroLote)
        << "slaughter lots are given before the weighing";
    // A second attempt stays on the pieces, as the ASSERT below requires.
    f->AdrockSpinEdit1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f->AdrockSpinEdit1);
    f->AdrockSpinEdit1->selectAll();
    QTest::keyClicks(f->AdrockSpinEdit1, QStringLiteral("13"));
    QTest::keyClick(f->AdrockSpinEdit1, Qt::Key_Return);
    ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log));
    EXPECT_EQ(log.shown[0].text, fora);
    // Unlike the earlier refusals, here the wrong count is reset to 0 instead of kept.
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 0);
}

// The production day starts at 6:00 server time: at 5:59 on the 10th the production date is the
// 9th, and at 6:00 it is the 10th.
TEST_P(EntradaProdutoTest, TheProductionDayBeginsAtTheCompanysHour) {
    configuraEstacao();
    const QDate dia(2026, 3, 10);
    struct Caso {
        QTime hora;
        QDate producao;
    };
    for (const Caso& c : {Caso{QTime(5, 59), dia.addDays(-1)}, Caso{QTime(6, 0), dia}}) {
        SCOPED_TRACE(qPrintable(c.hora.toString()));
        // Replaces the server clock for the station. The lambda captures the case by reference, so
        // it is valid only while this iteration runs.
        Relogio::DefineServidor([&] { return QDateTime(dia, c.hora); });
        MessageLog log;
        TF_ImpressaoEtiquetas* f = produz(1);
        digita(f, QStringLiteral("1001"));
        EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
        // The production date, the print date editor and p_data all give the same day.
        EXPECT_EQ(f->estado.data_producao.toDateTime().date(), c.producao);
        EXPECT_EQ(f->AdrockDateTimeEdit1->date(), c.producao) << "the print date follows";
        EXPECT_EQ(f->estado.p_data.date(), c.producao);
        fechaEstacao();
    }
}

// With both the line's and the user's right, the print date may be changed, but not past the
// server's day. Without the user's right the date is locked to the production day.
TEST_P(EntradaProdutoTest, APrintDateAfterTodayIsRefused) {
    configuraEstacao();
    // Both rights are needed: the line's flag and the operator's flag.
    comoDono(QStringLiteral(
        "UPDATE zorva_pcp.linha_producao SET permite_alt_dt_impres_sd_prd = 1 WHERE id_linha_producao = 1; "
        "UPDATE zorva_rh.funcionario SET permite_alterar_data_impressa = 1 WHERE username = 'OPERADOR';"));
    const QDate hoje(2026, 3, 10);
    // The server clock stays at 10:00 on the 10th, after the 6:00 start, so today's production day
    // is the 10th.
    Relogio::DefineServidor([&] { return QDateTime(hoje, QTime(10, 0)); });
    MessageLog log;
    TF_ImpressaoEtiquetas* f = produz(1);
    digita(f, QStringLiteral("1001"));
    ASSERT_TRUE(log.shown.empty()) << qPrintable(textos(log));
    ASSERT_TRUE(f->Checkbox_Data->isEnabled());
    EXPECT_TRUE(f->Checkbox_Data->isChecked());
    EXPECT_TRUE(f->AdrockDateTimeEdit1->isEnabled());
    EXPECT_TRUE(f->cbDataFixa->isEnabled());
    struct Caso {
        QDate data;
        bool aceita;
    };
    // Three days back and today are accepted; tomorrow and a year ahead are refused.
    for (const Caso& c : {Caso{hoje.addDays(-3), true}, Caso{hoje, true}, Caso{hoje.addDays(1), false},
                          Caso{hoje.addYears(1), false}}) {
        SCOPED_TRACE(qPrintable(c.data.toString(Qt::ISODate)));
        log.shown.clear();
        f->AdrockDateTimeEdit1->setFocus();
        // The editor has the focus while the date changes, so weighing stays off in the meantime.
        f->AdrockDateTimeEdit1->setDate(c.data);
        EXPECT_FALSE(f->estado.pesagemAtiva) << "no weighing while the date changes";
        // Moving the focus away ends the edit, and the date is checked then.
        f->Edit2->setFocus();
        if (c.aceita) {
            EXPECT_TRUE(log.shown.empty()) << qPrintable(textos(log));
            EXPECT_EQ(f->AdrockDateTimeEdit1->date(), c.data);
        } else {
            ASSERT_EQ(log.shown.size(), 1u) << qPrintable(textos(log));
            EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Error);
            EXPECT_EQ(log.shown[0].text, QStringLiteral(" Data Não Pode Ser Maior Que A Atual !"));
            // A refused date is put back to today, not to the previous case's date.
            EXPECT_EQ(f->AdrockDateTimeEdit1->date(), hoje);
        }
    }
    fechaEstacao();
    // Without the user's right the print date is the production day's.
    comoDono(QStringLiteral(
        "UPDATE zorva_rh.funcionario SET permite_alterar_data_impressa = 0 WHERE username = 'OPERADOR';"));
    TF_ImpressaoEtiquetas* g = produz(1);
    digita(g, QStringLiteral("1001"));
    EXPECT_FALSE(g->Checkbox_Data->isEnabled());
    EXPECT_FALSE(g->Checkbox_Data->isChecked());
    EXPECT_FALSE(g->AdrockDateTimeEdit1->isEnabled());
    // The locked print date is the production day, the 10th, under the clock set above.
    EXPECT_EQ(g->AdrockDateTimeEdit1->date(), hoje);
}

// Products that cannot be produced at this station, each with its message; every look-up binds its values
// (the lot's description is read within the line's company).
TEST_P(EntradaProdutoTest, ProductsThatCannotBeProducedHereAreRefused) {
    configuraEstacao();
    // One case per refusal: the SQL to set it up and undo it, the message expected, and how the
    // entry ends.
    struct Caso {
        const char* what;
        double linha;
        double item;  // the order item the line's order search finds for the product
        const char* produto;
        const char* prepara;
        const char* desfaz;
        QString texto;
        MessageRequest::Kind tipo;
        int tamanho;
        bool desliga;  // weighing switched off
        bool entrou;   // the entry goes on: the description shows
    };
    const auto Station = MessageRequest::Kind::Station;
    // Shared by the two lot cases, whose messages are identical.
    const QString lote =
        QStringLiteral("Parametro Lote Inválido!\rVerifique se a Descrição esta informada no Lote: 4711");
    // Each case's desfaz restores what its prepara changed, so every case starts from the
    // fixture's data.
    const std::vector<Caso> casos = {
        {"material blocked", 2, 3, "2001",
         "INSERT INTO zorva_mat.historico_bloqueio_material (id_historico_bloqueio_material, "
         "codigo_material, tipo) "
         "VALUES (3, 2, 'B');",
         "DELETE FROM zorva_mat.historico_bloqueio_material WHERE id_historico_bloqueio_material = 3;",
         QStringLiteral("O Produto informado está bloqueado. Verifique!"), Station, 15, true, false},
        {"no EAN code", 1, 2, "1002", "DELETE FROM zorva_ven.produto_ean WHERE sequencial_produto = 2;",
         "INSERT INTO zorva_ven.produto_ean (id_produto_ean, sequencial_produto, codigo_empresa, padrao, "
         "codigo_ean) "
         "VALUES (2, 2, 1, '13', '7891234500021');",
         QStringLiteral("É necessário configurar o código EAN no Cadastro de Produto!"), Station, 15, true,
         false},
        {"made on the line only by an order of another origin", 1, 20, "2001",
         "INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, data_programacao, "
         "situacao, origem, prioridade, codigo_empresa, operacao) VALUES (120, 1, 'OP MIÚDOS NA DESOSSA', "
         "'2026-01-01 00:00:00', 'A', 'M', 5, 1, 'P'); "
         "INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, "
         "situacao, "
         "quantidade_produzir, tolerancia, prioridade_producao, fator_rastreabilidade_desossa) VALUES (20, "
         "120, 3, "
         "'A', 10, 0, 1, 1);",
         "DELETE FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = 20; "
         "DELETE FROM zorva_pcp.tabela_pcp WHERE id_tabela_pcp = 120;",
         QStringLiteral("Produto Inexistente nesta Ordem de Produção! Deseja substituí-la?"), Station, 13,
         false, false},
        {"a lot without its description", 1, 1, "1001",
         "UPDATE zorva_pcp.parametro_lote SET descricao = NULL WHERE id_parametro_lote = 1;",
         "UPDATE zorva_pcp.parametro_lote SET descricao = 'LOTE DESOSSA' WHERE id_parametro_lote = 1;", lote,
         MessageRequest::Kind::Standard, 18, false, true},
        {"a lot of another company", 1, 1, "1001",
         "UPDATE zorva_pcp.parametro_lote SET codigo_empresa = 2 WHERE id_parametro_lote = 1;",
         "UPDATE zorva_pcp.parametro_lote SET codigo_empresa = 1 WHERE id_parametro_lote = 1;", lote,
         MessageRequest::Kind::Standard, 18, false, true},
        {"a product without packaging", 1, 1, "1001",
         "UPDATE zorva_ven.produto SET id_embalagem = NULL WHERE codigo_produto = 1001;",
         "UPDATE zorva_ven.produto SET id_embalagem = 10 WHERE codigo_produto = 1001;",
         QStringLiteral("Este produto não possui embalagem! Favor rever o cadastro!"), Station, 13, false,
         true},
        {"another line's product on the carcass line", 3, 8, "1001",
         "INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, "
         "situacao, "
         "quantidade_produzir, tolerancia, prioridade_producao, fator_rastreabilidade_desossa) VALUES (8, "
         "107, 1, "
         "'A', 10, 0, 2, 1);",
         "DELETE FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = 8;",
         QStringLiteral("Este Produto não pertence à Linha de Produto Carne com Osso!"), Station, 11, false,
         false},
        {"no serial port and no standard weight", 1, 1, "1001",
         "UPDATE zorva_pcp.parametro_balanca SET terminal_sem_porta_serial = 1;",
         "UPDATE zorva_pcp.parametro_balanca SET terminal_sem_porta_serial = 0;",
         QStringLiteral("Este terminal está configurado para não usar porta serial. É necessário informar um "
                        "produto que permita peso padrão!!!"),
         Station, 10, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        // An empty prepara means the case needs no setup.
        if (*c.prepara) comoDono(QString::fromUtf8(c.prepara));
        MessageLog log;
        TF_ImpressaoEtiquetas* f = produz(c.linha);
        // Weighing is enabled and switched on, so desliga shows whether the refusal turned it off.
        f->b_Liga->setEnabled(true);
        f->b_Liga->setChecked(true);
        digita(f, QString::fromLatin1(c.produto));
        // The order item that the line's order search found for the product, as the case expects.
        EXPECT_EQ(f->Ordens().IdItemTabelaPcp(), c.item);
        // Searched by text, because a case may show other messages besides the one it checks.
        const MessageRequest* m = mensagem(log, c.texto);
        ASSERT_TRUE(m) << qPrintable(textos(log));
        EXPECT_EQ(m->kind, c.tipo);
        EXPECT_EQ(m->fontSize, c.tamanho);
        // desliga is true when weighing was switched off by the refusal.
        EXPECT_EQ(!f->b_Liga->isChecked(), c.desliga);
        EXPECT_EQ(!f->Label5->text().isEmpty(), c.entrou) << qPrintable(f->Label5->text());
        fechaEstacao();
        // Undone after the station closes, so the restored data is not read by a station still
        // open.
        if (*c.desfaz) comoDono(QString::fromUtf8(c.desfaz));
    }
}

// Runs every test in this file once on each backend.
INSTANTIATE_BOTH_BACKENDS(EntradaProdutoTest);
