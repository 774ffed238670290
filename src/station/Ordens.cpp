#include "Ordens.h"

#include "DataModule.h"
#include "U_ImpressaoEtiquetas.h"

OrdensEstacao::OrdensEstacao(TF_ImpressaoEtiquetas& form) : Q_OrdemProducao(&ModuleDatabase()), form_(form) {
    Q_OrdemProducao.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ T.ID_TABELA_PCP, T.DESCRICAO, T.DATA_PROGRAMACAO, T.PRIORIDADE"
                       "  FROM ZORVA_PCP.TABELA_PCP T"
                       " WHERE T.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO AND T.DATA_ENCERRAMENTO IS NULL"
                       "   AND EXISTS (SELECT 1 FROM ZORVA_PCP.HISTORICO_HORAS_TABELA_PCP H WHERE "
                       "H.ID_TABELA_PCP = T.ID_TABELA_PCP"
                       "                  AND H.SITUACAO IN ('A', 'S') AND H.DATA_FIM IS NULL)"
                       " ORDER BY T.PRIORIDADE, T.ID_TABELA_PCP"));
}

void OrdensEstacao::AbreOrdens() {
    Q_OrdemProducao.Close();
    Q_OrdemProducao.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO"))
        .SetAsFloat(form_.Linha(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble());
    Q_OrdemProducao.Open();
}

double OrdensEstacao::IdTabelaPcp() {
    if (!Q_OrdemProducao.Active() || Q_OrdemProducao.IsEmpty()) return 0;
    return Q_OrdemProducao.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat();
}

// The order in force is the current row of Q_OrdemProducao; the order rules choose it by product.
void OrdensEstacao::LocalizaOrdemProducao() {}

// The production summary of the operator and order is shown with the order rules.
void OrdensEstacao::BuscaResumoProducao() {}

// The process product grid is filled with the order rules.
void OrdensEstacao::atualizarGridProdutosProcessos() {}
