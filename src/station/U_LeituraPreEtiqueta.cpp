/*
 * Reads one pre-label code, typed into edtEtiqueta or sent by the serial reader that showEvent
 * opens, checks it against the pre_etiqueta, produto and producao_automatica tables, and enters
 * its product at the station through estacao_.Edit2 and Edit2Exit. Both inputs reach LeCodigo
 * through edtEtiquetaExit, whose lendo_ flag allows one reading at a time. A field is read when
 * focus leaves it; Enter only moves focus. LeCodigo fills FProduto, FNumeroCaixa and FQtdePecas,
 * then confirms at once or waits for edtQtdePecasExit. done closes the reader whichever way the
 * dialog ends.
 */
#include "U_LeituraPreEtiqueta.h"

#include "Balancas.h"
#include "DataModule.h"
#include "EntradaProduto.h"
#include "FocoCampo.h"
#include "ModuleErrors.h"
#include "Ordens.h"
#include "PortaSerial.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_MensagemPadrao.h"
#include "db/Compat.h"
#include "db/Query.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

using zdb::Query;
using zdb::Value;

// The station is the dialog's parent, and the reference is kept to read its row, order, parameters
// and state.
TF_LeituraPreEtiqueta::TF_LeituraPreEtiqueta(TF_ImpressaoEtiquetas& estacao)
    : QDialog(&estacao),
      ComPortLeitor(new TComPort(this)),
      DataPacketLeitor(new TComDataPacket(this)),
      estacao_(estacao) {
    setObjectName(QStringLiteral("F_LeituraPreEtiqueta"));
    setWindowTitle(QStringLiteral("Leitura de Pré-Etiqueta"));
    // Without help and close buttons, the dialog ends only through Confirmar, Cancelar, Escape or
    // a confirmation made by the code.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    edtEtiqueta = new QLineEdit(this);
    edtEtiqueta->setObjectName(QStringLiteral("edtEtiqueta"));
    edtQtdePecas = new QLineEdit(this);
    edtQtdePecas->setObjectName(QStringLiteral("edtQtdePecas"));
    for (QLineEdit* e : {edtEtiqueta, edtQtdePecas}) {
        QFont f = e->font();
        f.setPointSize(16);
        f.setBold(true);
        e->setFont(f);
        // The filter on both edits turns focus loss into a read and handles Enter and Escape.
        e->installEventFilter(this);
    }
    campos->addRow(QStringLiteral("Pré-Etiqueta"), edtEtiqueta);
    campos->addRow(QStringLiteral("Quantidade Peças"), edtQtdePecas);
    layout->addLayout(campos);
    auto* botoes = new QHBoxLayout;
    btnConfirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    // Stays disabled until AtualizaConfirmar finds a box, product and count that allow confirming.
    btnConfirmar->setEnabled(false);
    // With autoDefault off, no button becomes the default one, so Enter in a field never presses a
    // button; the event filter moves focus instead.
    btnConfirmar->setAutoDefault(false);
    btnCancelar = new QPushButton(QStringLiteral("Cancela&r"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);
    botoes->addStretch(1);
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);
    ComPortLeitor->setObjectName(QStringLiteral("ComPortLeitor"));
    connect(btnConfirmar, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { btnConfirmarClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { btnCancelarClick(); }); });
    connect(DataPacketLeitor, &TComDataPacket::Packet, this,
            [this](const QString& p) { Guarded(this, [this, p] { DataPacketLeitorPacket(p); }); });
}

TF_LeituraPreEtiqueta::~TF_LeituraPreEtiqueta() {
    // Closes the port even when the dialog is destroyed without passing through done.
    FechaLeitor();
}

Value TF_LeituraPreEtiqueta::Linha(const char* coluna) const {
    // Column names are given as Latin-1 literals and read from the station's current row.
    return estacao_.Linha(QString::fromLatin1(coluna));
}

bool TF_LeituraPreEtiqueta::LeitorAberto() const {
    return ComPortLeitor->isOpen();
}

void TF_LeituraPreEtiqueta::FechaLeitor() {
    // The packet parser is detached from the port before the port is closed.
    DataPacketLeitor->SetComPort(nullptr);
    if (ComPortLeitor->isOpen()) FecharDispositivo(ComPortLeitor);
}

void TF_LeituraPreEtiqueta::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // done set this flag on the previous close; it is cleared so focus-out reads work again when
    // the dialog is shown once more.
    fechando_ = false;
    const TParametrizacaoPeriferico& p = estacao_.estado.parametroPeriferico;
    // The station's serial reader is read here while the dialog is open.
    if (p.TerminalSemPortaSerial == 0 && p.TipoLeitor == u"S" && !ComPortLeitor->isOpen())
        AbrirLeitorSerial(ComPortLeitor, DataPacketLeitor, p);
    // Any nonzero UTILIZA_PRE_ETQ_QUANTIDADE makes the count field editable; zero disables it and
    // passes true to FundoCampo.
    const bool quantidade = Linha("UTILIZA_PRE_ETQ_QUANTIDADE").toDouble() != 0;
    edtQtdePecas->setEnabled(quantidade);
    FundoCampo(edtQtdePecas, !quantidade);
    // A zero-delay timer sets focus after the show has finished, so nothing set later during the
    // show takes focus away.
    QTimer::singleShot(0, edtEtiqueta, [this] { edtEtiqueta->setFocus(); });
}

void TF_LeituraPreEtiqueta::done(int r) {
    // Leaving the fields as the dialog closes reads nothing.
    fechando_ = true;
    FechaLeitor();
    QDialog::done(r);
}

void TF_LeituraPreEtiqueta::habilitaCamposPrePesagem(bool habilita) {
    // With habilita true the count is read-only and comes from the pre-label's pecas; false makes
    // it editable again.
    edtQtdePecas->setReadOnly(habilita);
    FundoCampo(edtQtdePecas, habilita);
}

void TF_LeituraPreEtiqueta::Mensagem(const QString& texto) {
    MensagemPadrao(texto, PreEtiqueta::kTamanhoMensagem, false);
}

void TF_LeituraPreEtiqueta::AtualizaConfirmar() {
    btnConfirmar->setEnabled(PreEtiqueta::ConfirmacaoPossivel(FNumeroCaixa, FProduto, FQtdePecas));
}

void TF_LeituraPreEtiqueta::edtEtiquetaExit() {
    // One code at a time: a code arriving while a reading shows its message is not read.
    if (lendo_) return;
    lendo_ = true;
    // The scope guard clears lendo_ on every return path of LeCodigo, including a thrown error.
    const auto fim = qScopeGuard([this] { lendo_ = false; });
    LeCodigo();
}

void TF_LeituraPreEtiqueta::LeCodigo() {
    const QString codigo = edtEtiqueta->text().trimmed();
    // A blank field, such as focus leaving an empty edit, reads nothing and leaves the earlier
    // values as they are.
    if (codigo.isEmpty()) return;
    // Only the value 1 selects alphanumeric keys; any other value reads the code as numeric.
    const bool alfanumerico = Linha("PRE_ETIQUETA_IDALFANUMERICO").toDouble() == 1;
    // 1. The parts of the code; numbers must be numbers.
    const PreEtiqueta::Codigo c = PreEtiqueta::Divide(codigo);
    if (!PreEtiqueta::CodigoValido(codigo, alfanumerico)) {
        Mensagem(PreEtiqueta::MensagemCodigoInvalido());
        return;
    }
    // The parts of the code are stored first; the alphanumeric lookup below may replace product
    // and box.
    FProduto = c.produto;
    FNumeroCaixa = c.numeroCaixa;
    FQtdePecas = c.qtdePecas;
    // 2. An alphanumeric pre-label is found by its key.
    if (alfanumerico) {
        Query q(&ModuleDatabase());
        q.SetSQL(QStringList{QStringLiteral(" select p.codigo_produto, e.id_pre_etiqueta "),
                             QStringLiteral("   from zorva_pcp.pre_etiqueta e, zorva_ven.produto p"),
                             QStringLiteral("  where p.sequencial_produto = e.sequencial_produto"),
                             QStringLiteral("    and e.id_alfa = :id_alfa")});
        // In alphanumeric mode the box part is the key: its id_alfa row yields the product code
        // and the numeric pre-label id.
        q.ParamByName(QStringLiteral("id_alfa")).SetAsString(PreEtiqueta::ChaveAlfanumerica(c.numeroCaixa));
        q.Open();
        // When no row matches, the product and box taken from the code itself stay in force.
        if (!q.IsEmpty()) {
            FProduto = q.Fields(0).AsString();
            FNumeroCaixa = zdb::floatToText(q.Fields(1).AsFloat());
        }
    }
    // 3-5. The pre-label of the product, its sample, its order and its box are checked before anything of it
    // reaches the station.
    if (FProduto.isEmpty() || FNumeroCaixa.isEmpty()) {
        // Without a product or a box there is nothing to look up; only the button state is
        // refreshed.
        AtualizaConfirmar();
        return;
    }
    Query pe(&ModuleDatabase());
    pe.SetSQL(QStringList{
        QStringLiteral("select pe.id_pre_etiqueta, pe.id_linha_producao, pe.pecas, pe.amostra, "
                       "pe.data_coleta_amostra, pe.id_tabela_pcp, pr.codigo_produto, pr.utiliza_pre_pesagem"),
        QStringLiteral("  from zorva_pcp.pre_etiqueta pe, zorva_ven.produto pr"),
        QStringLiteral(" where pe.sequencial_produto = pr.sequencial_produto"),
        QStringLiteral("   and pe.id_pre_etiqueta = :id_pre_etiqueta"),
        QStringLiteral("   and pr.codigo_produto = :codigo_produto")});
    // Both keys are bound as numbers built by PreEtiqueta::Numero, so the product code is compared
    // numerically, not as text.
    pe.ParamByName(QStringLiteral("id_pre_etiqueta"))
        .SetAsFloat(static_cast<double>(PreEtiqueta::Numero(FNumeroCaixa)));
    pe.ParamByName(QStringLiteral("codigo_produto"))
        .SetAsFloat(static_cast<double>(PreEtiqueta::Numero(FProduto)));
    pe.Open();
    if (pe.IsEmpty()) {
        Mensagem(PreEtiqueta::MensagemNaoGerada());
        return;
    }
    const double idPre = pe.FieldByName(QStringLiteral("id_pre_etiqueta")).AsFloat();
    // The sample check applies only when the station's parameter query is open, has a row, and
    // UTILIZA_COLETA_AMOSTRA_LOTE is 1.
    const bool coletaAmostra =
        estacao_.Q_Parametros.Active() && !estacao_.Q_Parametros.IsEmpty() &&
        estacao_.Q_Parametros.FieldByName(QStringLiteral("UTILIZA_COLETA_AMOSTRA_LOTE")).AsInteger() == 1;
    // A pre-label marked as a sample ("S") that has no collection date is refused until its sample
    // is collected.
    if (coletaAmostra && pe.FieldByName(QStringLiteral("amostra")).AsString() == u"S" &&
        pe.FieldByName(QStringLiteral("data_coleta_amostra")).IsNull()) {
        Mensagem(PreEtiqueta::MensagemAmostra());
        return;
    }
    // A null id_tabela_pcp becomes 0, which the order check treats as no order.
    const double opPre = pe.FieldByName(QStringLiteral("id_tabela_pcp")).IsNull()
                             ? 0
                             : pe.FieldByName(QStringLiteral("id_tabela_pcp")).AsFloat();
    // The order is checked only when PRE_ETIQUETA_ID_TABELA_PCP is 0 on the station's row.
    const bool opDaEstacao = Linha("PRE_ETIQUETA_ID_TABELA_PCP").toDouble() == 0;
    // The station's order is read anew at each call, so the second call sees any order the
    // product's entry switched to. For example, pre-label order 57 against station order 60 is
    // refused, while station order 0 passes.
    auto outraOrdem = [&] {
        const double op = estacao_.Ordens().IdTabelaPcp();
        return opDaEstacao && opPre != 0 && op != 0 && opPre != op;
    };
    if (outraOrdem()) {
        Mensagem(PreEtiqueta::MensagemOutraOrdem(zdb::floatToText(opPre)));
        return;
    }
    {
        Query usada(&ModuleDatabase());
        usada.SetSQL(
            QStringList{QStringLiteral(" select ID_LOTE_ENTRADA from zorva_pcp.producao_automatica  "),
                        QStringLiteral("  where id_pre_etiqueta = :id_pre_etiqueta"),
                        QStringLiteral("    and ID_LOTE_ENTRADA is not null")});
        usada.ParamByName(QStringLiteral("id_pre_etiqueta")).SetAsFloat(idPre);
        usada.Open();
        // Any production row for this pre-label with a non-null ID_LOTE_ENTRADA means a box was
        // already produced from it.
        if (!usada.IsEmpty()) {
            Mensagem(PreEtiqueta::MensagemJaUtilizada());
            return;
        }
    }
    // 6-7. The product is entered at the station, weighed from pre-labels when it says so.
    EstadoEstacao& s = estacao_.estado;
    // Set on the station before the product is entered, so Edit2Exit and edtQtdePecasExit see it.
    s.vUtilizaPrePesagem = pe.FieldByName(QStringLiteral("utiliza_pre_pesagem")).AsInteger() == 1;
    habilitaCamposPrePesagem(s.vUtilizaPrePesagem);
    const QString produto = pe.FieldByName(QStringLiteral("codigo_produto")).AsString();
    const double pecas = pe.FieldByName(QStringLiteral("pecas")).IsNull()
                             ? 0
                             : pe.FieldByName(QStringLiteral("pecas")).AsFloat();
    estacao_.Edit2->setText(produto);
    // Typing the code into Edit2 and calling its exit handler enters the product just as a manual
    // entry at the station would.
    estacao_.Edit2Exit();
    // The product's entry may have moved the station to another order.
    if (outraOrdem()) {
        Mensagem(PreEtiqueta::MensagemOutraOrdem(zdb::floatToText(opPre)));
        return;
    }
    // Recorded only after every check has passed, so the id is set only for an accepted pre-label.
    vID_PreEtiqueta = idPre;
    // A read-only count field shows the pre-label's pecas, and a null pecas shows as 0.
    if (edtQtdePecas->isReadOnly()) edtQtdePecas->setText(zdb::floatToText(pecas));
    // Unless UTILIZA_PRE_ETQ_QUANTIDADE is exactly 1, the count comes from the code itself,
    // replacing any value just shown, and the dialog confirms at once.
    if (Linha("UTILIZA_PRE_ETQ_QUANTIDADE").toDouble() != 1) {
        edtQtdePecas->setText(FQtdePecas);
        btnConfirmarClick();
        return;
    }
    // Otherwise the count field takes focus, if FocoCampo::PodeFocar allows it, and the user must
    // enter the count.
    if (FocoCampo::PodeFocar(edtQtdePecas)) edtQtdePecas->setFocus();
    AtualizaConfirmar();
}

void TF_LeituraPreEtiqueta::edtQtdePecasExit() {
    // A read-only field holds the pre-label's own count and skips the positive-count check.
    if (!edtQtdePecas->isReadOnly()) {
        const QString t = edtQtdePecas->text().trimmed();
        // Text that PreEtiqueta::Numero reads as 0 or less, a blank field included, is refused.
        if (PreEtiqueta::Numero(t) <= 0) {
            // No count, no confirmation: the code's count does not stand for a count refused.
            FQtdePecas.clear();
            AtualizaConfirmar();
            Mensagem(PreEtiqueta::MensagemQuantidadeZero());
            return;
        }
    }
    FQtdePecas = edtQtdePecas->text().trimmed();
    AtualizaConfirmar();
    // A product weighed from pre-labels needs no click: once the count is stored, the dialog
    // confirms.
    if (estacao_.estado.vUtilizaPrePesagem) btnConfirmarClick();
}

void TF_LeituraPreEtiqueta::btnConfirmarClick() {
    // Both the box and the count must be present; each missing one shows its own message and keeps
    // the dialog open.
    if (FNumeroCaixa.trimmed().isEmpty()) {
        Mensagem(PreEtiqueta::MensagemLeituraNaoRealizada());
        return;
    }
    if (FQtdePecas.trimmed().isEmpty()) {
        Mensagem(PreEtiqueta::MensagemQuantidadeNaoLida());
        return;
    }
    // accept runs done, which closes the serial reader.
    accept();
}

void TF_LeituraPreEtiqueta::btnCancelarClick() {
    // Cancelling clears this station flag before the dialog is rejected.
    estacao_.estado.vAumomatizarLeituraPreEtiquetaSaidaProducao = false;
    reject();
}

void TF_LeituraPreEtiqueta::DataPacketLeitorPacket(const QString& pacote) {
    const QString codigo = pacote.trimmed();
    // Blank packets, and packets that arrive while a reading is under way, are dropped.
    if (codigo.isEmpty() || lendo_) return;
    edtEtiqueta->setText(codigo);
    // After the read, whatever its outcome, LimparBuffers is called on the port if it is still
    // open.
    const auto depois = qScopeGuard([this] {
        if (ComPortLeitor->isOpen()) ComPortLeitor->LimparBuffers();
    });
    edtEtiquetaExit();
}

bool TF_LeituraPreEtiqueta::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Focus lost while closing or while hidden is not a read; returning false lets the focus
        // change go on.
        if (fechando_ || !isVisible()) return false;
        if (watched == edtEtiqueta) Guarded(this, [this] { edtEtiquetaExit(); });
        // The count is not read while a code is being read, so focus moves and messages during
        // that reading do not trigger it.
        if (watched == edtQtdePecas && edtQtdePecas->isEnabled() && !lendo_)
            Guarded(this, [this] { edtQtdePecasExit(); });
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter goes to the next control (leaving the field reads it).
            focusNextChild();
            // Returning true consumes the key so the QDialog never sees Enter.
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            Guarded(this, [this] { btnCancelarClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
