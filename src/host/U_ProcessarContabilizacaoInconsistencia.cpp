/*
 * A form listing zorva_fis.inconsistencia_contabilizacao through a QueryModel over
 * Q_Inconsistencia, plus its printed report. The constructor only sets the SQL. The caller opens
 * the query and calls Atualiza to fill the grid. Imprime copies the model's column titles and
 * displayed cells into a Relatorio. What that returns decides the message B_Imprime shows.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "DataModule.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "QueryModel.h"
#include "Relatorio.h"
#include "Sessao.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent), Q_Inconsistencia(&ModuleDatabase()) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências da Contabilização"));
    resize(900, 420);
    // Only the first 250 characters of descricao_erro go into the DESCRICAO column; rows come
    // ordered by DATA, then ESPECIE.
    Q_Inconsistencia.SetSQL(QStringList{
        QStringLiteral("SELECT i.*, substr(i.descricao_erro, 1, 250) descricao"),
        QStringLiteral("  FROM zorva_fis.inconsistencia_contabilizacao i"), QStringLiteral(" ORDER BY i.data, i.especie")});
    B_Imprime = new QPushButton(QStringLiteral("&Imprime"), ToolBar1);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    // Inserting before the first existing action puts Imprime at the front of the toolbar.
    ToolBar1->insertWidget(ToolBar1->actions().value(0), B_Imprime);
    Grade = new QTableView(Corpo);
    Grade->setObjectName(QStringLiteral("Grade"));
    model_ = new QueryModel(&Q_Inconsistencia,
                            {{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa")},
                             {QStringLiteral("DATA"), QStringLiteral("Data")},
                             {QStringLiteral("CHAVE"), QStringLiteral("Chave")},
                             {QStringLiteral("ESPECIE"), QStringLiteral("Espécie")},
                             {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento")},
                             {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")}},
                            this);
    Grade->setModel(model_);
    Grade->horizontalHeader()->setStretchLastSection(true);
    CorpoLayout->addWidget(Grade);
    // The report's header texts are fixed here, not reread at print time: the current company's
    // name and a one-day period "dd/MM/yyyy a dd/MM/yyyy" from the server's date.
    sEmpresaContabil = NomeEmpresa(static_cast<double>(EmpresaAtual().toInt()));
    const QString hoje = DataServidor().toString(QStringLiteral("dd/MM/yyyy"));
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
    connect(B_Imprime, &QPushButton::clicked, this, [this] {
        Guarded(this, [this] {
            const QString destino = Imprime();
            // An empty destination means neither a printer nor a PDF; a path ending in ".pdf"
            // means the PDF fallback; a printer's name shows no message.
            if (destino.isEmpty())
                Mensagens::Erro(this, QStringLiteral("Nenhuma impressora disponível e o relatório não pôde ser salvo."));
            else if (destino.endsWith(QStringLiteral(".pdf")))
                Mensagens::Aviso(this, QStringLiteral("Nenhuma impressora disponível. Relatório salvo em ") + destino);
        });
    });
}

void TF_ProcessarContabilizacaoInconsistencia::Atualiza() { model_->Atualiza(); }

QString TF_ProcessarContabilizacaoInconsistencia::Imprime() {
    Relatorio r;
    r.titulo = QStringLiteral("Relação Inconsistências Contabilização");
    r.cabecalho = {{QStringLiteral("pplbEmpresa"), sEmpresaContabil}, {QStringLiteral("pplbPeriodo"), sPeriodoContabil}};
    // Titles and cells come from the model's DisplayRole, so the report shows what the grid shows,
    // in the same column order.
    for (int c = 0; c < model_->columnCount(); ++c) r.colunas << model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int row = 0; row < model_->rowCount(); ++row) {
        QStringList linha;
        for (int c = 0; c < model_->columnCount(); ++c) linha << model_->data(model_->index(row, c), Qt::DisplayRole).toString();
        r.linhas << linha;
    }
    return r.Imprime();
}
