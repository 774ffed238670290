/*
 * Shows the production balance of the current order's item in a small always-on-top tool window.
 * The constructor builds four detail labels, two group boxes with large bold figures, and a
 * two-second TimerSaldo that it does not start. showEvent starts the timer and refreshes at once;
 * hideEvent stops it, so no reads happen while the window is hidden. Each Atualiza asks produto_
 * for the order and product, reads the balance through consulta_, and fills the labels or clears
 * them.
 */
#include "U_ImpressaoEtiquetaSaldoProducao.h"

#include "db/Error.h"
#include "db/Value.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Every value label is built here, selectable by mouse so the operator can copy a value, and named
// so it can be found by object name.
QLabel* texto(QWidget* pai, const char* nome, Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setAlignment(alinhamento);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
}  // namespace

TF_ImpressaoEtiquetaSaldoProducao::TF_ImpressaoEtiquetaSaldoProducao(ProdutoAtual produto, QWidget* parent)
    : QDialog(parent), produto_(std::move(produto)) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaSaldoProducao"));
    setWindowTitle(QStringLiteral("Saldo Produção"));
    // A tool window that stays on top of the station, with only the system menu.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* dados = new QFormLayout;
    dbtOrdemProducao = texto(this, "dbtOrdemProducao");
    dbtContrato = texto(this, "dbtContrato");
    dbtCliente = texto(this, "dbtCliente");
    dbtQuantidadeEstimada = texto(this, "dbtQuantidadeEstimada", Qt::AlignRight | Qt::AlignVCenter);
    dados->addRow(QStringLiteral("Ordem de Produção"), dbtOrdemProducao);
    dados->addRow(QStringLiteral("Contrato"), dbtContrato);
    dados->addRow(QStringLiteral("Cliente"), dbtCliente);
    dados->addRow(QStringLiteral("Quantidade Estimada"), dbtQuantidadeEstimada);
    layout->addLayout(dados);
    auto* grupos = new QHBoxLayout;
    // Builds one group box around a large centred label. The label is written through t so the
    // caller's member is set, and the box is returned for the matching group member.
    auto grupo = [this, grupos](const QString& titulo, const char* nomeGrupo, const char* nomeTexto,
                                QLabel** t) {
        auto* g = new QGroupBox(titulo, this);
        g->setObjectName(QString::fromLatin1(nomeGrupo));
        auto* gl = new QVBoxLayout(g);
        *t = texto(g, nomeTexto, Qt::AlignCenter);
        QFont f = (*t)->font();
        f.setPointSize(20);
        f.setBold(true);
        (*t)->setFont(f);
        gl->addWidget(*t);
        grupos->addWidget(g);
        return g;
    };
    gbProduzida = grupo(QStringLiteral("Produzida"), "gbProduzida", "dbtProduzida", &dbtProduzida);
    gbFaltaProduzir =
        grupo(QStringLiteral("Falta Produzir"), "gbFaltaProduzir", "dbtFaltaProduzir", &dbtFaltaProduzir);
    layout->addLayout(grupos);
    TimerSaldo = new QTimer(this);
    TimerSaldo->setObjectName(QStringLiteral("TimerSaldo"));
    // Only the interval is set here; showEvent starts the timer and hideEvent stops it.
    TimerSaldo->setInterval(2000);
    connect(TimerSaldo, &QTimer::timeout, this, [this] { Atualiza(); });
    resize(480, 240);
}

void TF_ImpressaoEtiquetaSaldoProducao::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The immediate refresh fills the window at once instead of leaving it blank for the first two
    // seconds.
    TimerSaldo->start();
    Atualiza();
}

void TF_ImpressaoEtiquetaSaldoProducao::hideEvent(QHideEvent* event) {
    // Stopped before the base handler, so no tick reads the database while the window is hidden.
    TimerSaldo->stop();
    QDialog::hideEvent(event);
}

// Clears the six value labels; the group titles and form captions stay.
void TF_ImpressaoEtiquetaSaldoProducao::Limpa() {
    for (QLabel* l :
         {dbtOrdemProducao, dbtContrato, dbtCliente, dbtQuantidadeEstimada, dbtProduzida, dbtFaltaProduzir})
        l->clear();
}

void TF_ImpressaoEtiquetaSaldoProducao::Atualiza() {
    // An unset callback, or one that returns nothing, closes the query and blanks the window.
    const std::optional<Produto> p = produto_ ? produto_() : std::nullopt;
    if (!p) {
        consulta_.Q_SaldoProducao.Close();
        Limpa();
        return;
    }
    std::optional<SaldoProducao::Saldo> s;
    try {
        s = consulta_.Atualiza(p->idTabelaPcp, p->sequencialProduto);
    } catch (const std::exception& ex) {
        // A refresh every two seconds does not put a message up each time: the window keeps what it showed
        // and tries again at the next tick (the station's status bar shows the database's state).
        qWarning("production balance not read: %s", qPrintable(zdb::errorText(ex)));
        return;
    }
    // An empty result means no balance row was found for that order and product, so the old
    // figures are cleared rather than kept.
    if (!s) {
        Limpa();
        return;
    }
    // The order id is a double and is shown through floatToText.
    dbtOrdemProducao->setText(zdb::floatToText(s->idTabelaPcp));
    dbtContrato->setText(s->contrato);
    dbtCliente->setText(s->cliente);
    dbtQuantidadeEstimada->setText(SaldoProducao::FormataQuantidade(s->quantidadeProduzir));
    dbtProduzida->setText(SaldoProducao::FormataQuantidade(s->quantidadeProduzida));
    dbtFaltaProduzir->setText(SaldoProducao::FormataQuantidade(s->faltaProduzir));
}
