/*
 * Holds the station's production-lot and slaughter-lot rules, each answered by a query on
 * ModuleDatabase() and returned as a plain result struct that the caller shows. The production-lot
 * functions choose the lot in force, read a typed lot's parameters, check the user's right to
 * change it and confirm the change, writing it to the order's item when it is made definitive.
 * LotesAbate keeps a grid query, Q_LoteAbate, that opens with no rows and is filled by the
 * operator. Each stored row is checked against the order's raw-material lots, and `pecas` holds
 * the grid's pieces. PreparaLoteAbateOrdem opens the grid before any row is typed; LotesDaCaixa
 * then hands the rows with pieces to LotesEntregues, which copies them into the summary opened by
 * AbreResumoLote and clears the grid for the next box.
 */
#include "RegrasLote.h"

#include "DataModule.h"
#include "Sessao.h"
#include "db/Database.h"

#include <algorithm>

using zdb::DataType;
using zdb::Query;
using zdb::Value;

namespace RegrasLote {

namespace Textos {
// The messages the rules hand back in their `mensagem` fields; nothing here shows them.
QString LoteNaoCadastrado() {
    return QStringLiteral(
        "Lote não cadastrado nos lotes de produção para este tipo de operação ou usuário sem "
        "permissão para o mesmo!");
}
QString LoteInvalido() {
    return QStringLiteral("Lote inválido!");
}
QString LoteInvalidoOuNaoPermitido() {
    return QStringLiteral("Lote inválido ou não permitido para o usuário!");
}
// The user name goes between the quotes exactly as passed, untrimmed.
QString UsuarioSemPermissao(const QString& usuario) {
    return QStringLiteral("O usuário \"") + usuario +
           QStringLiteral("\" não possui permissão para alterar o lote!");
}
QString LoteNaoDefinitivo() {
    return QStringLiteral(
        "O Lote não pode ser definitivo porque ainda não foi localizada a Ordem de Produção!");
}
QString LoteInexistente() {
    return QStringLiteral(
        "Lote inexistente ou não permitido para o usuário! Verifique se está cadastrado nos lotes "
        "de produção ou se o usuário possui permissão para o mesmo!");
}
QString LoteAbateNaoInformado(const QString& sequencia) {
    return QStringLiteral("Lote de Abate ") + sequencia +
           QStringLiteral(" não informado na Matéria-Prima da OP!");
}
QString InformarQuantidadePecas() {
    return QStringLiteral("É necessário Informar a Quantidade de Peças!");
}
QString InformarLoteAbateEPecas() {
    return QStringLiteral("É necessário Informar Lote Abate e a Quantidade de Peças!");
}
QString BotaoLote() {
    return QStringLiteral("<Alt+F9> Lote");
}
QString BotaoVoltarLote() {
    return QStringLiteral("<Alt+F9> Voltar Lote");
}
}  // namespace Textos

namespace {

// Keeps null as null, so a bound parameter gets SQL null and not 0; any other value is bound as
// its double.
Value numero(const Value& v) {
    return v.isNull() ? Value() : Value(v.toDouble());
}

// A number typed or shown as text; null (matches nothing) when it is not a number.
Value numeroDoTexto(const QString& texto) {
    // Surrounding blanks are dropped first, so " 12 " binds 12; blank text, or text
    // zdb::parseNumber rejects, binds null and no row matches.
    double d = 0;
    const QString t = texto.trimmed();
    if (t.isEmpty() || !zdb::parseNumber(t, d)) return {};
    return Value(d);
}

// Null reads as false, so a flag that was never filled in never counts as set; only the value 1
// passes.
bool igual1(const Value& v) {
    return !v.isNull() && v.toDouble() == 1;
}

}  // namespace

// ---- production lot -----------------------------------------------------------------------------

LoteEscolhido BuscaLote(const EntradaBuscaLote& e) {
    // The operator's lot skips the lookup: `buscou` stays false and no message is set.
    LoteEscolhido r;
    // 1. The operator's lot stays in force.
    if (e.gerandoCaixaEmLoteEspecificadoPeloUsuario) {
        r.cor = CorLote::Operador;
        return r;
    }
    r.buscou = true;
    // 2-3. A scheduled order with a product takes its item's lot; a generic order (or none) the operation's.
    const Value programacao =
        BuscaValor(QStringLiteral("ZORVA_PCP.TABELA_PCP"), QStringLiteral("DATA_PROGRAMACAO"),
                   QStringLiteral("ID_TABELA_PCP"), QString(), Value(e.idTabelaPcpAtual));
    r.doItemDaOrdem = !programacao.isNull() && e.detalhesAbertos && !e.textoProduto.isEmpty();
    Query q(&ModuleDatabase());
    // The item query binds the order and item ids from the details, not idTabelaPcpAtual, and
    // needs the user to hold that lot.
    if (r.doItemDaOrdem) {
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4902*/ t.numero_lote AS \"Número do Lote\", t.descricao AS \"Descrição\","
            "       t.operacao AS \"Operação\", t.id_parametro_lote"
            "  FROM zorva_ven.produto p"
            "  JOIN zorva_pcp.item_tabela_pcp i ON p.sequencial_produto = i.sequencial_produto"
            "  JOIN zorva_pcp.parametro_lote t ON i.id_parametro_lote = t.id_parametro_lote"
            "  JOIN zorva_pcp.parametro_lote_usuario u ON t.id_parametro_lote = u.id_parametro_lote"
            " WHERE t.codigo_empresa = :codigo_empresa"
            "   AND t.origem = :origem"
            "   AND i.id_item_tabela_pcp = :id_item_tabela_pcp"
            "   AND i.id_tabela_pcp = :id_tabela_pcp"
            "   AND u.usuario = :username"));
        q.Bind(QStringLiteral("id_tabela_pcp"), DataType::Float, numero(e.idTabelaPcpDetalhes));
        q.Bind(QStringLiteral("id_item_tabela_pcp"), DataType::Float, numero(e.idItemTabelaPcpDetalhes));
    } else {
        // A generic order takes the lots of the operation that the user holds, lowest number
        // first, so the first row read below is the lowest-numbered one.
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4902*/ t.numero_lote AS \"Número do Lote\", t.descricao AS \"Descrição\","
            "       t.operacao AS \"Operação\", t.id_parametro_lote"
            "  FROM zorva_pcp.parametro_lote t"
            "  JOIN zorva_pcp.parametro_lote_usuario u ON t.id_parametro_lote = u.id_parametro_lote"
            " WHERE t.codigo_empresa = :codigo_empresa"
            "   AND t.origem = :origem"
            "   AND t.operacao = :operacao"
            "   AND u.usuario = :username"
            " ORDER BY t.numero_lote"));
        q.Bind(QStringLiteral("operacao"), DataType::String, Value(e.operacao));
    }
    // 4. The user is compared as it is, never as a pattern.
    q.Bind(QStringLiteral("codigo_empresa"), DataType::Float, Value(e.codigoEmpresa));
    q.Bind(QStringLiteral("origem"), DataType::String, Value(e.origem));
    q.Bind(QStringLiteral("username"), DataType::String, Value(e.usuario));
    q.Open();
    // 5-6.
    r.operacao_lote =
        q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("Operação")).AsString().toUpper();
    // Only the first row is read; with no row the result keeps `encontrado` false and carries the
    // not-registered message.
    if (!q.IsEmpty()) {
        r.encontrado = true;
        r.numeroLote = q.FieldByName(QStringLiteral("Número do Lote")).AsString();
        r.descricao = q.FieldByName(QStringLiteral("Descrição")).AsString();
    } else {
        r.mensagem = Textos::LoteNaoCadastrado();
    }
    return r;
}

// Blank text or "0" means no lot: the result comes back unapplied and with no message, which is
// not an error.
RegrasLoteProducao AplicaLoteProducao(const QString& numeroLote, double codigoEmpresa) {
    RegrasLoteProducao r;
    const QString n = numeroLote.trimmed();
    if (n.isEmpty() || n == u"0") return r;
    Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ t.id_parametro_lote, t.descricao, t.valida_peso, t.operacao AS "
                       "operacao_lote, t.amostra,"
                       "       t.valida_qtde_peca, t.sobra_producao, t.retorno_materia_prima"
                       "  FROM zorva_pcp.parametro_lote t"
                       " WHERE t.codigo_empresa = :codigo_empresa"
                       "   AND t.numero_lote = :numero_lote"));
    q.Bind(QStringLiteral("codigo_empresa"), DataType::Float, Value(codigoEmpresa));
    // Text that is not a number binds null, matches no row and ends in "Lote inválido!".
    q.Bind(QStringLiteral("numero_lote"), DataType::Float, numeroDoTexto(n));
    q.Open();
    if (q.IsEmpty()) {
        r.mensagem = Textos::LoteInvalido();
        return r;
    }
    r.aplicado = true;
    r.parametro_lote = q.FieldByName(QStringLiteral("ID_PARAMETRO_LOTE")).AsFloat();
    r.valida_qtde_peca = q.FieldByName(QStringLiteral("VALIDA_QTDE_PECA")).AsFloat();
    // Weight limits are checked only when VALIDA_PESO is exactly 1.
    r.validaPesoMinimoMaximo = igual1(q.FieldByName(QStringLiteral("VALIDA_PESO")).GetValue());
    r.operacao_lote = q.FieldByName(QStringLiteral("operacao_lote")).AsString();
    r.descricao = q.FieldByName(QStringLiteral("DESCRICAO")).AsString();
    r.loteSobra = q.FieldByName(QStringLiteral("SOBRA_PRODUCAO")).AsFloat();
    // Compared as stored, not uppercased as in BuscaLote, so only "RC" in capitals marks a
    // reclassification.
    r.reclassifica = r.operacao_lote == u"RC";
    return r;
}

// Three outcomes in order: no employee row with that exact USERNAME, no right to change the lot,
// then a password requested only when SOLICITA_SENHA_ALTERA_LOTE is 1 (null lets the change
// through without one).
PermissaoLote PermissaoAlterarLote(const QString& usuario) {
    Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ PERMITE_ALTERAR_LOTE_IMP_EQTA, SOLICITA_SENHA_ALTERA_LOTE"
                       "  FROM ZORVA_RH.FUNCIONARIO WHERE USERNAME = :USERNAME"));
    q.Bind(QStringLiteral("USERNAME"), DataType::String, Value(usuario));
    q.Open();
    if (q.IsEmpty()) return PermissaoLote::SemFuncionario;
    // Only a right given (1) lets the user change the lot: a right never filled in (null) is none, as the
    // release login's own check reads it.
    if (!igual1(q.FieldByName(QStringLiteral("PERMITE_ALTERAR_LOTE_IMP_EQTA")).GetValue()))
        return PermissaoLote::Recusada;
    return igual1(q.FieldByName(QStringLiteral("SOLICITA_SENHA_ALTERA_LOTE")).GetValue())
               ? PermissaoLote::PedeSenha
               : PermissaoLote::Permitida;
}

// Unlike PermissaoAlterarLote, the name is matched without regard to case and the password flag is
// not read; true when any matching employee has the right set to 1.
bool UsuarioPodeAlterarLote(const QString& usuario) {
    Query q(&ModuleDatabase());
    q.SetSQL(QStringList{QStringLiteral("SELECT /*PRG# 4902*/ 1 FROM ZORVA_RH.FUNCIONARIO"),
                         QStringLiteral("WHERE UPPER(USERNAME) = UPPER(:USERNAME)"),
                         QStringLiteral("  AND PERMITE_ALTERAR_LOTE_IMP_EQTA = 1")});
    q.Bind(QStringLiteral("USERNAME"), DataType::String, Value(usuario));
    q.Open();
    return !q.IsEmpty();
}

LoteDigitado ValidaLoteDigitado(const QString& numero, double empresaAtual, const QString& origem,
                                const QString& operacao, const QString& usuario) {
    LoteDigitado r;
    // A blank entry is looked up as lot number 0.
    const QString n = numero.trimmed().isEmpty() ? QStringLiteral("0") : numero.trimmed();
    Query q(&ModuleDatabase());
    q.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ t.id_parametro_lote, t.descricao, t.valida_qtde_peca, t.numero_lote, "
        "t.valida_peso"
        "  FROM zorva_pcp.parametro_lote t"
        "  JOIN zorva_pcp.parametro_lote_usuario u ON t.id_parametro_lote = u.id_parametro_lote"
        " WHERE t.codigo_empresa = :codigo_empresa"
        "   AND t.numero_lote = :numero_lote"
        "   AND t.origem = :origem"
        "   AND t.operacao = :operacao"
        "   AND u.usuario = :usuario"));
    q.Bind(QStringLiteral("codigo_empresa"), DataType::Float, Value(empresaAtual));
    q.Bind(QStringLiteral("numero_lote"), DataType::Float, numeroDoTexto(n));
    q.Bind(QStringLiteral("origem"), DataType::String, Value(origem));
    q.Bind(QStringLiteral("operacao"), DataType::String, Value(operacao));
    // Only here is the user name trimmed before binding.
    q.Bind(QStringLiteral("usuario"), DataType::String, Value(usuario.trimmed()));
    q.Open();
    // No row covers an unknown number, another origin or operation, or a lot the user does not
    // hold; all give the same message.
    if (q.IsEmpty()) {
        r.mensagem = Textos::LoteInvalidoOuNaoPermitido();
        return r;
    }
    r.valido = true;
    r.parametro_lote = q.FieldByName(QStringLiteral("ID_PARAMETRO_LOTE")).AsFloat();
    r.valida_qtde_peca = q.FieldByName(QStringLiteral("VALIDA_QTDE_PECA")).AsFloat();
    r.numeroLote = q.FieldByName(QStringLiteral("NUMERO_LOTE")).AsString();
    r.descricao = q.FieldByName(QStringLiteral("DESCRICAO")).AsString();
    return r;
}

// Builds the search but does not run it: the caller runs `sql` with `parametros`. The filter
// matches ValidaLoteDigitado's without the number, and the aliases give the grid its column
// titles.
PesquisaLote SqlPesquisaLote(double empresaAtual, const QString& origem, const QString& operacao,
                             const QString& usuario) {
    PesquisaLote p;
    p.sql = QStringLiteral(
        "select t.Numero_Lote \"Número do Lote\", T.DESCRICAO \"Descrição\" from zorva_pcp.parametro_lote t, "
        "zorva_pcp.parametro_lote_usuario u  WHERE T.CODIGO_EMPRESA = :codigo_empresa AND t.Origem = :origem "
        "AND t.operacao = :operacao AND t.id_parametro_lote = u.id_parametro_lote AND u.usuario = :usuario");
    p.parametros = {{QStringLiteral("codigo_empresa"), Value(empresaAtual)},
                    {QStringLiteral("origem"), Value(origem)},
                    {QStringLiteral("operacao"), Value(operacao)},
                    {QStringLiteral("usuario"), Value(usuario)}};
    return p;
}

// The first check reads only the user and the lot id, not company or origin. A lot that is not
// definitive stays with the operator and nothing is written; a definitive lot with nothing typed
// writes nothing either.
AlteracaoLote ConfirmaAlteracaoLote(const QString& usuario, double parametroLote,
                                    const QString& numeroDigitado, bool definitivo, double idTabelaPcpAtual,
                                    const Value& sequencialProduto) {
    AlteracaoLote r;
    Query q(&ModuleDatabase());
    q.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ p.id_parametro_lote"
        "  FROM zorva_pcp.parametro_lote p"
        "  JOIN zorva_pcp.parametro_lote_usuario u ON p.id_parametro_lote = u.id_parametro_lote"
        " WHERE u.usuario = :usuario"
        "   AND p.id_parametro_lote = :id_parametro_lote"));
    q.Bind(QStringLiteral("usuario"), DataType::String, Value(usuario));
    q.Bind(QStringLiteral("id_parametro_lote"), DataType::Float, Value(parametroLote));
    q.Open();
    if (q.IsEmpty()) {
        r.mensagem = Textos::LoteInexistente();
        return r;
    }
    r.valido = true;
    r.aplica = !numeroDigitado.trimmed().isEmpty();
    if (!definitivo) {
        r.loteDoOperador = true;
    } else if (r.aplica) {
        // Without a current order (0) the definitive lot cannot be stored: the message is set, yet
        // `valido` stays true.
        if (idTabelaPcpAtual != 0) {
            Query u(&ModuleDatabase());
            u.SetSQL(QStringLiteral(
                "UPDATE zorva_pcp.item_tabela_pcp SET id_parametro_lote = :id_parametro_lote"
                " WHERE id_tabela_pcp = :id_tabela_pcp AND sequencial_produto = :sequencial_produto"));
            u.Bind(QStringLiteral("id_parametro_lote"), DataType::Float, Value(parametroLote));
            u.Bind(QStringLiteral("id_tabela_pcp"), DataType::Float, Value(idTabelaPcpAtual));
            // A null product binds null, and `= NULL` matches no item row.
            u.Bind(QStringLiteral("sequencial_produto"), DataType::Float, numero(sequencialProduto));
            u.ExecSQL();
            r.gravadoNaOrdem = true;
        } else {
            r.mensagem = Textos::LoteNaoDefinitivo();
        }
    }
    return r;
}

// ---- slaughter lots -----------------------------------------------------------------------------

bool DestinoExigeLoteAbate(const Value& idOrdemVenda) {
    // The flag comes from the sales order's destination; a null order id binds null, finds nothing
    // and falls to the domestic destination below.
    Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ d.lote_abate_testeira"
                       "  FROM zorva_ven.ordem_venda o"
                       "  JOIN zorva_pec.destino_abate d ON o.id_destino_abate = d.id_destino_abate"
                       " WHERE o.id_ordem_venda = :id_ordem_venda"));
    q.Bind(QStringLiteral("id_ordem_venda"), DataType::Float, numero(idOrdemVenda));
    q.Open();
    if (q.IsEmpty()) {
        // No sales order or no destination: the domestic destination.
        q.SetSQL(
            QStringLiteral("SELECT /*PRG# 4902*/ d.lote_abate_testeira FROM zorva_pec.destino_abate d"
                           " WHERE d.mercado_interno = 1 AND d.tipo_destino = 'D'"
                           " ORDER BY d.id_destino_abate"));
        q.Open();
    }
    return !q.IsEmpty() && igual1(q.FieldByName(QStringLiteral("lote_abate_testeira")).GetValue());
}

// Required only with the details open and the label asking for a slaughter lot (1). When the
// destination flag is also 1, the sales order's destination decides; when that flag is anything
// else, the lot is required outright.
bool LoteAbateExigido(bool detalhesAbertos, const Value& loteAbateEtiqueta,
                      const Value& loteAbateEtiquetaOpDestino, const Value& idOrdemVenda) {
    if (!detalhesAbertos || !igual1(loteAbateEtiqueta)) return false;
    return !igual1(loteAbateEtiquetaOpDestino) || DestinoExigeLoteAbate(idOrdemVenda);
}

// The pieces field is locked when the panel is visible, when the order does not ask for pieces
// (anything but 1), or when a label must be read.
bool PecasSomenteLeitura(bool painelVisivel, const Value& informarQtdePecas, bool exigeLeituraEtiqueta) {
    return painelVisivel || !igual1(informarQtdePecas) || exigeLeituraEtiqueta;
}

// Running count for one stored row. An existing row changed from 4 to 6 with 10 counted gives
// max(10 - 4, 0) + 6 = 12; otherwise the quantity is added, so a new row of 3 gives 13.
double PecasAoGravar(double pecas, bool linhaExistente, double quantidadeAnterior, double quantidade) {
    if (linhaExistente && quantidade != quantidadeAnterior)
        return std::max(pecas - quantidadeAnterior, 0.0) + quantidade;
    return pecas + quantidade;
}

// All four queries run on ModuleDatabase().
LotesAbate::LotesAbate()
    : Q_LoteAbate(&ModuleDatabase()),
      Q_LoteAbateOrdemProducao(&ModuleDatabase()),
      Q_UltimoLoteInformado(&ModuleDatabase()),
      Q_ResumoLote(&ModuleDatabase()) {
    // WHERE 1 = 2 returns no rows: the statement only gives the grid its four numeric columns, and
    // its rows are appended locally.
    Q_LoteAbate.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ CAST(NULL AS NUMERIC) AS numero_lote, CAST(NULL AS NUMERIC) AS id_lote_abate,"
        "       CAST(NULL AS NUMERIC) AS quantidade_peca, CAST(NULL AS NUMERIC) AS sequencia"
        "  FROM dual WHERE 1 = 2"));
    // A sequence of 0 matches every sequence. Ordering by number descending puts the
    // highest-numbered lot first, which ValidaLoteOP reads after First().
    Q_LoteAbateOrdemProducao.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ lo.numero_lote, opl.id_lote_abate"
        "  FROM zorva_pcp.ordem_producao op"
        "  JOIN zorva_pcp.ordem_producao_lote opl ON opl.id_ordem_producao = op.id_ordem_producao"
        "  JOIN zorva_pec.lote_abate lo ON lo.id_lote_abate = opl.id_lote_abate"
        " WHERE op.id_tabela_pcp = :id_tabela_pcp"
        "   AND lo.sequencia = CASE WHEN :sequencia = 0 THEN lo.sequencia ELSE :sequencia END"
        " GROUP BY lo.numero_lote, opl.id_lote_abate"
        " ORDER BY lo.numero_lote DESC, opl.id_lote_abate DESC"));
    // The last box: the order's newest box of the product, found from the end of the index on order,
    // product and box.
    Q_UltimoLoteInformado.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ l.numero_lote, l.id_lote_abate, l.sequencia, ll.quantidade_peca"
        "  FROM zorva_pcp.lote_entrada_lote_abate ll"
        "  JOIN zorva_pec.lote_abate l ON l.id_lote_abate = ll.id_lote_abate"
        " WHERE ll.id_lote_entrada = (SELECT max(le.id_lote_entrada) FROM zorva_pcp.lote_entrada le"
        "                              WHERE le.id_tabela_pcp = :id_tabela_pcp"
        "                                AND le.sequencial_produto = (SELECT pr.sequencial_produto"
        "                                                               FROM zorva_ven.produto pr"
        "                                                              WHERE pr.codigo_produto = "
        ":codigo_produto))"
        " ORDER BY ll.id_lote_entrada_lote_abate"));
    // The slaughter lots recorded for one box, newest first.
    Q_ResumoLote.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ lo.numero_lote, l.quantidade_peca, "
                       "l.id_lote_entrada_lote_abate, l.id_lote_entrada,"
                       "       l.id_lote_abate, lo.sequencia"
                       "  FROM zorva_pcp.lote_entrada_lote_abate l"
                       "  JOIN zorva_pec.lote_abate lo ON lo.id_lote_abate = l.id_lote_abate"
                       " WHERE l.id_lote_entrada = :id_lote_entrada"
                       " ORDER BY l.id_lote_entrada_lote_abate DESC"));
}

bool LotesAbate::editando() const {
    // Both Edit and Insert count, so an appended row not yet posted is still being edited.
    return Q_LoteAbate.GetState() == Query::State::Edit || Q_LoteAbate.GetState() == Query::State::Insert;
}

// With an order, its lots for every sequence are opened ready; with 0 that query is left as it
// was. The grid is reopened empty and the pieces zeroed either way, while qtdePecaLoteOld is left
// as it is.
void LotesAbate::PreparaLoteAbateOrdem(double idTabelaPcp) {
    if (idTabelaPcp != 0) {
        Q_LoteAbateOrdemProducao.Close();
        Q_LoteAbateOrdemProducao.Bind(QStringLiteral("id_tabela_pcp"), DataType::Float, Value(idTabelaPcp));
        Q_LoteAbateOrdemProducao.Bind(QStringLiteral("sequencia"), DataType::Float, Value(0.0));
        Q_LoteAbateOrdemProducao.Open();
        Q_LoteAbateOrdemProducao.First();
    }
    Q_LoteAbate.Close();
    pecas = 0;
    Q_LoteAbate.Open();
}

LotesAbate::Gravacao LotesAbate::ValidaLoteOP(double idTabelaPcp) {
    Gravacao g;
    // 1.
    if (!editando()) Q_LoteAbate.Edit();
    // 2. No pieces: stored as typed.
    const Value qtd = Q_LoteAbate.FieldByName(QStringLiteral("QUANTIDADE_PECA")).GetValue();
    // A row without pieces is accepted without the lot check, and its ID_LOTE_ABATE is not set.
    if (qtd.isNull() || qtd.toString().trimmed().isEmpty() || qtd.toString() == u"0") {
        g.gravado = true;
        return g;
    }
    // 3. The lot must be among the order's raw material.
    const Value sequencia = Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA")).GetValue();
    // Reopened for this row's sequence only, so the query stays filtered by that sequence until
    // PreparaLoteAbateOrdem opens it with 0 again.
    Q_LoteAbateOrdemProducao.Close();
    Q_LoteAbateOrdemProducao.Bind(QStringLiteral("id_tabela_pcp"), DataType::Float, Value(idTabelaPcp));
    Q_LoteAbateOrdemProducao.Bind(QStringLiteral("sequencia"), DataType::Float, numero(sequencia));
    Q_LoteAbateOrdemProducao.Open();
    if (Q_LoteAbateOrdemProducao.IsEmpty()) {
        g.mensagem = Textos::LoteAbateNaoInformado(sequencia.toString());
        g.foco = Foco::Numero;
        return g;
    }
    // 4.
    if (!(qtd.toDouble() > 0)) {
        g.mensagem = Textos::InformarQuantidadePecas();
        g.foco = Foco::Pecas;
        return g;
    }
    // 5. The lot with the highest number.
    Q_LoteAbateOrdemProducao.First();
    Q_LoteAbate.FieldByName(QStringLiteral("ID_LOTE_ABATE"))
        .SetValue(Q_LoteAbateOrdemProducao.FieldByName(QStringLiteral("ID_LOTE_ABATE")).GetValue());
    g.gravado = true;
    return g;
}

// Starts as accepted, so an inactive grid, or one not being edited, returns success without
// storing anything.
LotesAbate::Gravacao LotesAbate::Grava(double idTabelaPcp) {
    Gravacao g;
    g.gravado = true;
    if (!Q_LoteAbate.Active()) return g;
    if (!editando()) return g;
    const Value sequencia = Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA")).GetValue();
    const Value quantidade = Q_LoteAbate.FieldByName(QStringLiteral("QUANTIDADE_PECA")).GetValue();
    // 1. Both fields typed: the lot is checked.
    if (!sequencia.isNull() && !quantidade.isNull()) {
        g = ValidaLoteOP(idTabelaPcp);
        if (!g.gravado) return g;
    }
    // 2. The pieces field.
    const bool existente = Q_LoteAbate.GetState() == Query::State::Edit;
    const double qtd = quantidade.toDouble();
    pecas = PecasAoGravar(pecas, existente, qtdePecaLoteOld, qtd);
    // Truncated to int; this becomes the old quantity the next change of this row is compared
    // against.
    qtdePecaLoteOld = static_cast<int>(qtd);
    Q_LoteAbate.Post();
    // 3. The pieces are the rows' sum; the cursor stays on the stored row.
    SomaPecasLoteAbate();
    if (!sequencia.isNull()) Q_LoteAbate.Locate(QStringLiteral("SEQUENCIA"), {sequencia});
    return g;
}

LotesAbate::Gravacao LotesAbate::NovaLinha(double idTabelaPcp) {
    // The blank row is appended only after a successful store; a refused row stays in edit with
    // its message and focus.
    const Gravacao g = Grava(idTabelaPcp);
    if (g.gravado) Q_LoteAbate.Append();
    return g;
}

void LotesAbate::Exclui() {
    if (!Q_LoteAbate.Active()) return;
    // An appended row not yet posted is dropped; a posted row is deleted; an empty grid is left
    // alone. The sum is recomputed in each case.
    if (Q_LoteAbate.GetState() == Query::State::Insert) {
        Q_LoteAbate.Cancel();
    } else if (!Q_LoteAbate.IsEmpty()) {
        Q_LoteAbate.Delete();
    }
    SomaPecasLoteAbate();
}

void LotesAbate::AoRolar() {
    // Called when the cursor reaches a row: its pieces become the old quantity that Grava's
    // running count replaces.
    qtdePecaLoteOld = static_cast<int>(Q_LoteAbate.FieldByName(QStringLiteral("QUANTIDADE_PECA")).AsFloat());
}

double LotesAbate::SomaPecasLoteAbate() {
    double soma = 0;
    // Reads every row by index through RowValue, so the cursor does not move, and leaves the total
    // in `pecas` as well as returning it.
    const int coluna = Q_LoteAbate.FieldByName(QStringLiteral("QUANTIDADE_PECA")).Index();
    for (int i = 0; i < Q_LoteAbate.RecordCount(); ++i) soma += Q_LoteAbate.RowValue(i, coluna).toDouble();
    pecas = soma;
    return soma;
}

// Prefills the grid with the slaughter lots of the order's newest box of this product. Each copied
// row is stored through Grava, so each is checked against the order, and the copy stops at the
// first refused row, returning its message.
LotesAbate::Gravacao LotesAbate::CarregaUltimoLoteAbate(const QString& codigoProduto, double idTabelaPcp) {
    Gravacao g;
    g.gravado = true;
    try {
        // 1. An empty current row goes.
        if (Q_LoteAbate.Active() && (editando() || !Q_LoteAbate.IsEmpty()) &&
            Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA")).IsNull())
            Exclui();
        // 2. No row typed: the lots of the last box.
        if (Q_LoteAbate.Active() && Q_LoteAbate.IsEmpty() && !editando()) {
            Q_UltimoLoteInformado.Close();
            // The product code is bound as a number; a non-numeric code binds null, finds no box
            // and copies nothing.
            Q_UltimoLoteInformado.Bind(QStringLiteral("codigo_produto"), DataType::Float,
                                       numeroDoTexto(codigoProduto));
            Q_UltimoLoteInformado.Bind(QStringLiteral("id_tabela_pcp"), DataType::Float, Value(idTabelaPcp));
            Q_UltimoLoteInformado.Open();
            for (Q_UltimoLoteInformado.First(); !Q_UltimoLoteInformado.Eof(); Q_UltimoLoteInformado.Next()) {
                Q_LoteAbate.Append();
                Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA"))
                    .SetValue(Q_UltimoLoteInformado.FieldByName(QStringLiteral("SEQUENCIA")).GetValue());
                Q_LoteAbate.FieldByName(QStringLiteral("QUANTIDADE_PECA"))
                    .SetValue(
                        Q_UltimoLoteInformado.FieldByName(QStringLiteral("QUANTIDADE_PECA")).GetValue());
                g = Grava(idTabelaPcp);
                if (!g.gravado) break;
            }
        }
    } catch (const std::exception&) {
        // The operator types the lots.
    }
    return g;
}

LotesAbate::Gravacao LotesAbate::Confirma(double idTabelaPcp) {
    Gravacao g;
    // An inactive grid, or one with no rows and no row being typed, is refused with the message
    // asking for both fields.
    if (!Q_LoteAbate.Active() || (Q_LoteAbate.IsEmpty() && !editando())) {
        g.mensagem = Textos::InformarLoteAbateEPecas();
        return g;
    }
    g = Grava(idTabelaPcp);
    if (!g.gravado) return g;
    // The inserted row has no sequence, so the second Grava posts it unchecked; LotesDaCaixa later
    // drops rows without pieces.
    Q_LoteAbate.Insert();
    g = Grava(idTabelaPcp);
    SomaPecasLoteAbate();
    return g;
}

std::vector<LotesAbate::LoteDaCaixa> LotesAbate::LotesDaCaixa() {
    std::vector<LoteDaCaixa> lotes;
    if (!Q_LoteAbate.Active()) return lotes;
    // A row still being typed is discarded, not stored.
    if (editando()) Q_LoteAbate.Cancel();
    const auto valor = [this](int linha, const char* coluna) {
        return Q_LoteAbate.RowValue(linha, Q_LoteAbate.FieldByName(QString::fromLatin1(coluna)).Index());
    };
    // Walks backwards so that deleting a row does not shift the indexes still to visit; SetRecNo
    // counts from 1, hence i + 1. Every row whose pieces are not above 0 goes.
    for (int i = Q_LoteAbate.RecordCount() - 1; i >= 0; --i) {
        if (valor(i, "QUANTIDADE_PECA").toDouble() > 0) continue;
        Q_LoteAbate.SetRecNo(i + 1);
        Q_LoteAbate.Delete();
    }
    // The rows left are returned in grid order.
    for (int i = 0; i < Q_LoteAbate.RecordCount(); ++i)
        lotes.push_back({valor(i, "NUMERO_LOTE"), valor(i, "ID_LOTE_ABATE"), valor(i, "SEQUENCIA"),
                         valor(i, "QUANTIDADE_PECA").toDouble()});
    SomaPecasLoteAbate();
    return lotes;
}

void LotesAbate::LotesEntregues(const std::vector<LoteDaCaixa>& lotes, double idTabelaPcp) {
    // Each lot is inserted at the top of the summary, but only when AbreResumoLote opened it
    // earlier; otherwise the lots are not copied there.
    if (Q_ResumoLote.Active()) {
        for (const LoteDaCaixa& l : lotes) {
            Q_ResumoLote.First();
            Q_ResumoLote.Insert();
            Q_ResumoLote.FieldByName(QStringLiteral("NUMERO_LOTE")).SetValue(l.numeroLote);
            Q_ResumoLote.FieldByName(QStringLiteral("ID_LOTE_ABATE")).SetValue(l.idLoteAbate);
            Q_ResumoLote.FieldByName(QStringLiteral("SEQUENCIA")).SetValue(l.sequencia);
            Q_ResumoLote.FieldByName(QStringLiteral("QUANTIDADE_PECA")).SetValue(Value(l.quantidadePeca));
            Q_ResumoLote.Post();
        }
        Q_ResumoLote.First();
    }
    // The grid is emptied for the next box and both piece counters restart at zero.
    PreparaLoteAbateOrdem(idTabelaPcp);
    qtdePecaLoteOld = 0;
    pecas = 0;
}

void LotesAbate::AbreResumoLote(double idLoteEntrada) {
    // Reopened for one box, so the summary shows only that box's slaughter lots.
    Q_ResumoLote.Close();
    Q_ResumoLote.Bind(QStringLiteral("id_lote_entrada"), DataType::Float, Value(idLoteEntrada));
    Q_ResumoLote.Open();
}

}  // namespace RegrasLote
