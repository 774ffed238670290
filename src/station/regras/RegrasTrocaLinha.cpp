#include "RegrasTrocaLinha.h"

using zdb::Value;

namespace RegrasTrocaLinha {

namespace Textos {
QString TiposMovimentoNaoInformados() {
    return QStringLiteral(
        "É necessário informar os Tipos de Movimento no Cadastro de Parâmetros de Produção! Complete os "
        "dados "
        "para dar início à Pesagem");
}
QString CodigoFabricaNaoInformado() {
    return QStringLiteral("É necessário preencher o Código de Fábrica no Cadastro de Linhas de Produção!");
}
QString ProdutoDaPreEtiqueta() {
    return QStringLiteral("Produto informado pelo processo de Pré-Etiqueta");
}
}  // namespace Textos

bool PesagemAutomatica(const QString& tipoProcesso, int producao, int miudos, int tendal) {
    if (tipoProcesso == u"D" || tipoProcesso == u"E") return producao == 1;
    if (tipoProcesso == u"M" || tipoProcesso == u"I") return miudos == 1;
    if (tipoProcesso == u"T") return tendal == 1;
    return false;
}

bool ReiniciaEscolhaOrdem(double idLinha, double idLinhaLembrada) {
    return idLinha != idLinhaLembrada;
}

namespace {

// The products of the company's default order (production control: only a started order), then those of the
// line's active orders (production control: started and running or paused), once per product and bar code
// with the most urgent priority its items have. %1 is the process condition of a process station, empty
// otherwise.
const char* const kPesquisaProduto = R"(
SELECT /*PRG# 4902*/ TMP.CODIGO_PRODUTO AS "Código", TMP.DESCRICAO AS "Descrição",
       TMP.CODIGO_EAN AS "Código de Barra", MIN(TMP.PRIORIDADE_PRODUCAO) AS "Prioridade Produção"
  FROM (SELECT PR.CODIGO_PRODUTO, PR.DESCRICAO, E.CODIGO_EAN, I.PRIORIDADE_PRODUCAO, PR.CODIGO_MATERIAL
          FROM ZORVA_PCP.PARAMETROS P
          JOIN ZORVA_PCP.TABELA_PCP T ON P.ID_TABELA_PCP = T.ID_TABELA_PCP
          JOIN ZORVA_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = T.ID_TABELA_PCP
          JOIN ZORVA_VEN.PRODUTO PR ON I.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO
          JOIN ZORVA_VEN.PRODUTO_EAN E ON PR.SEQUENCIAL_PRODUTO = E.SEQUENCIAL_PRODUTO
                                      AND P.CODIGO_EMPRESA = E.CODIGO_EMPRESA
          JOIN ZORVA_VEN.LINHA L ON L.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA
         WHERE E.CODIGO_EMPRESA = :codigo_empresa
           AND I.SITUACAO NOT IN ('C', 'P') AND T.SITUACAO = 'A' AND I.SITUACAO = 'A'%1
           AND (COALESCE(P.UTILIZA_CONTROLE_PRODUCAO, 0) = 0
                OR (P.UTILIZA_CONTROLE_PRODUCAO = 1
                    AND pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(T.ID_TABELA_PCP) = 'Iniciada'))
        UNION
        SELECT PR.CODIGO_PRODUTO, PR.DESCRICAO, E.CODIGO_EAN, I.PRIORIDADE_PRODUCAO, PR.CODIGO_MATERIAL
          FROM ZORVA_VEN.PRODUTO PR
          JOIN ZORVA_PCP.ITEM_TABELA_PCP I ON I.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO
          JOIN ZORVA_PCP.TABELA_PCP T ON I.ID_TABELA_PCP = T.ID_TABELA_PCP
          JOIN ZORVA_PCP.LINHA_PRODUCAO LP ON T.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO
          JOIN ZORVA_PCP.PARAMETROS P ON LP.CODIGO_EMPRESA = P.CODIGO_EMPRESA
          JOIN ZORVA_VEN.PRODUTO_EAN E ON PR.SEQUENCIAL_PRODUTO = E.SEQUENCIAL_PRODUTO
                                      AND P.CODIGO_EMPRESA = E.CODIGO_EMPRESA
          JOIN ZORVA_VEN.LINHA L ON L.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA
         WHERE E.CODIGO_EMPRESA = :codigo_empresa
           AND T.ID_LINHA_PRODUCAO = :id_linha_producao
           AND I.SITUACAO NOT IN ('C', 'P') AND T.SITUACAO = 'A' AND I.SITUACAO = 'A'%1
           AND (COALESCE(P.UTILIZA_CONTROLE_PRODUCAO, 0) = 0
                OR (P.UTILIZA_CONTROLE_PRODUCAO = 1
                    AND pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(T.ID_TABELA_PCP) = 'Iniciada'
                    AND pkg_historico_horas_tabela_pcp__situacao_historico(T.ID_TABELA_PCP) IN ('A', 'S')))) TMP
 WHERE NOT EXISTS (SELECT 1 FROM ZORVA_MAT.HISTORICO_BLOQUEIO_MATERIAL HB
                    WHERE HB.CODIGO_MATERIAL = TMP.CODIGO_MATERIAL AND HB.TIPO = 'B'
                      AND HB.ID_HISTORICO_BLOQUEIO_MATERIAL =
                          (SELECT MAX(H2.ID_HISTORICO_BLOQUEIO_MATERIAL)
                             FROM ZORVA_MAT.HISTORICO_BLOQUEIO_MATERIAL H2
                            WHERE H2.CODIGO_MATERIAL = TMP.CODIGO_MATERIAL))
 GROUP BY TMP.CODIGO_PRODUTO, TMP.DESCRICAO, TMP.CODIGO_EAN
 ORDER BY MIN(TMP.PRIORIDADE_PRODUCAO) NULLS LAST, TMP.CODIGO_PRODUTO
)";

}  // namespace

PesquisaProduto SqlPesquisaProduto(double codigoEmpresa, double idLinhaProducao, double idProcesso) {
    PesquisaProduto p;
    const bool porProcesso = idProcesso != 0;
    p.sql =
        QString::fromUtf8(kPesquisaProduto)
            .arg(porProcesso ? QStringLiteral("\n           AND I.ID_PROCESSO = :id_processo") : QString())
            .trimmed();
    p.parametros = {{QStringLiteral("codigo_empresa"), Value(codigoEmpresa)},
                    {QStringLiteral("id_linha_producao"), Value(idLinhaProducao)}};
    if (porProcesso) p.parametros.emplace_back(QStringLiteral("id_processo"), Value(idProcesso));
    return p;
}

}  // namespace RegrasTrocaLinha
