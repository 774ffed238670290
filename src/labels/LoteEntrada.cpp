/*
 * Records a weighed box at a labelling station: draws its box number, inserts its row with its
 * side rows (a reprocessed earlier box, the internal labels read for it, the automatic-production
 * log), adds its slaughter-lot shares and takes a shelf position for it. GerarLoteEntrada,
 * AtualizarLoteAbate, AtualizarPrateleira and GravarCaixa all go through gravar. gravar runs the
 * chosen steps in one outer transaction with a nested transaction per step, so a failing step is
 * undone on its own while the cancel of the box is still committed. State travels on the
 * ExecucaoEtiqueta run and its etiqueta: gravar sets idLoteEntradaGerado and idLoteEntrada, moves
 * the slaughter-lot list off the label, and leaves caixaPendente, reprocessamentoGravado and
 * palletsEncerrados set on the run. Messages are shown only after the transaction has ended, and
 * FimDaExecucao ends the run.
 */
#include "LoteEntrada.h"

#include "ConexaoBanco.h"
#include "Formato.h"
#include "Pallets.h"
#include "Sessao.h"
#include "Validacao.h"
#include "db/Compat.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QDebug>

#include <optional>

using zdb::Query;
using zdb::Value;

namespace {

// A failure while writing a box's rows: the reason it is cancelled with, the message the operator sees
// (none for a shelf) and whether the run ends.
struct FalhaGravacao {
    // Prefixed with a step code ("05-", "06-" or "01-") and passed to CancelarEtiqueta when the
    // box is cancelled.
    QString motivo;
    // Empty only for a shelf failure; gravar fills it from the error when the run has to end
    // anyway, so an ending run always shows something.
    QString mensagem;
    // Only a shelf failure sets this false: gravar then returns false and the run goes on without
    // a message.
    bool encerra = true;
};

// Builds the failure for step code `codigo`: motivo is the code followed by the message, and the
// result always ends the run.
FalhaGravacao falhaTesteira(const char* codigo, const std::exception& ex, const QString& numeroCaixa) {
    // The database out of reach: the operator reads which box is missing and why, in the station's words.
    if (ConexaoBanco::Falha(ex)) {
        // The lost connection is reported before the text is built, and the box number goes into
        // that text.
        ConexaoBanco::Perdida(ex, {}, false);
        const QString msg = QStringLiteral("A caixa %1 não foi gravada nem impressa!\r").arg(numeroCaixa) +
                            ConexaoBanco::Motivo(ex);
        return {QString::fromLatin1(codigo) + msg, msg, true};
    }
    // Any other error is shown with the database's own text.
    const QString msg = QStringLiteral("Problemas ao gerar Etiqueta Testeira! \r") + zdb::errorText(ex);
    return {QString::fromLatin1(codigo) + msg, msg, true};
}

// The commit of a box was cut with the session: whether it went through only the database can say, once it
// answers again. Empty when it did not answer in time.
std::optional<bool> caixaFicou(ExecucaoEtiqueta& run, const Value& id) {
    // Set only if the query inside the lambda runs to its end; if InsistirNoBanco gives up first,
    // it stays empty.
    std::optional<bool> ficou;
    run.InsistirNoBanco(
        [&] {
            Query q(&run.Banco());
            q.SetSQL(QStringLiteral(
                "SELECT count(*) FROM zorva_pcp.lote_entrada WHERE id_lote_entrada = :id_lote_entrada"));
            q.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, id);
            q.Open();
            // A row found after the cut means the commit reached the database before the session
            // dropped.
            ficou = q.Fields(0).AsInteger() > 0;
        },
        ExecucaoEtiqueta::EsperaBancoMs());
    return ficou;
}

// Turns 0 into NULL so an unset id or weight is stored as absent; e.g. idProcesso 0 binds NULL, 17
// binds 17.
Value nuloSeZero(double v) {
    return v == 0 ? Value() : Value(v);
}
// Same for a Value that may already be NULL: NULL and 0 both bind NULL, anything else binds as
// given.
Value nuloSeZeroOuNulo(const Value& v) {
    return v.isNull() || v.toDouble() == 0 ? Value() : v;
}
// An invalid (default) QDateTime binds NULL instead of a date.
Value data(const QDateTime& dt) {
    return dt.isValid() ? Value(dt) : Value();
}

}  // namespace

// Whether a new box number must be drawn. Examples: "isento" or "Isento" never, since the
// comparison is upper-cased; an empty number yes; number "123" with iteracaoEtiquetas 1 no, and
// with 2 yes.
bool DeveGerarNumeroCaixa(const TEtiqueta& e) {
    return e.numeroCaixa.toUpper() != u"ISENTO" && (e.numeroCaixa.isEmpty() || e.iteracaoEtiquetas > 1);
}

// Draws and formats a new box number for the label's production line. Returns an empty string on
// any failure, with the reason in erro when it is given; the factory code read here is also left
// in e.codigoFabricaCodBar.
QString GerarNumeroCaixa(ExecucaoEtiqueta& run, QString* erro) {
    TEtiqueta& e = run.etiqueta;
    zdb::Database& db = run.Banco();
    try {
        Query q(&db);
        q.SetSQL(QStringLiteral(
            " select /*PRG #8214*/         lp.codigo_fabrica    from zorva_pcp.linha_producao lp "
            "  where lp.id_linha_producao = :id_linha_producao "));
        q.ParamByName(QStringLiteral("id_linha_producao")).SetAsFloat(e.idLinhaProducao);
        q.Open();
        // A line that is not found clears the factory code, so a code left from another line is
        // not appended below.
        e.codigoFabricaCodBar = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    } catch (const std::exception&) {
        // The factory code stays as it was.
    }
    try {
        // The line's company selects the numbering parameters; a company without parameters gives
        // an empty format and imprime_empresa 0.
        const Value empresa =
            BuscaValor(QStringLiteral("ZORVA_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                       QStringLiteral("ID_LINHA_PRODUCAO"), QString(), Value(e.idLinhaProducao));
        Query p(&db);
        p.SetSQL(QStringLiteral(
            " select /*PRG #8214*/ p.*,         e.sif,         p.imprime_empresa "
            "   from zorva_pcp.parametro_numero_etiqueta p,         zorva_fis.empresa e "
            "  where p.codigo_empresa = e.codigo_empresa      and e.codigo_empresa = :codigo_empresa "));
        p.ParamByName(QStringLiteral("codigo_empresa")).SetDataType(zdb::DataType::Float);
        p.ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa);
        p.Open();
        const QString formato =
            p.IsEmpty() ? QString() : p.FieldByName(QStringLiteral("formato_numero_caixa")).AsString();
        const qint64 imprimeEmpresa =
            p.IsEmpty() ? 0 : p.FieldByName(QStringLiteral("imprime_empresa")).AsInteger();
        // The sequence is drawn before the factory-code check below, so a number drawn here is
        // used up even when no box number is returned.
        const double n = ProximoSequencial(QStringLiteral("ZORVA_PCP.SQ_NUMERO_CAIXA"));
        // Without a configured format, the mask is eight zeros.
        QString numero = FormatarNumero(formato.isEmpty() ? QStringLiteral("00000000") : formato, n);
        if (imprimeEmpresa == 1) {
            // A line without a factory code (or one that is not a number) makes no number.
            if (e.codigoFabricaCodBar.trimmed().isEmpty()) {
                if (erro)
                    *erro = QStringLiteral(
                                "É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de "
                                "Produção! "
                                "Linha código => ") +
                            zdb::floatToText(e.idLinhaProducao);
                return {};
            }
            // The factory code, read as a number, follows the sequence number, formatted with the
            // mask 000.
            numero += FormatarNumero(QStringLiteral("000"), Value(e.codigoFabricaCodBar).toDouble());
        }
        return numero;
    } catch (const std::exception& ex) {
        // Without erro, the failure is only the empty result; the lost connection is reported
        // through ConexaoBanco only when erro is given.
        if (erro) *erro = zdb::errorText(ex);
        if (erro && ConexaoBanco::Falha(ex)) {
            // No number, no box: it is named by what the operator weighed.
            ConexaoBanco::Perdida(ex, {}, false);
            *erro = QStringLiteral("A caixa de %1 Kg do produto %2 não foi gravada nem impressa!\r")
                        .arg(QString::number(e.pesoLiquido, 'f', 3), e.codigoProduto) +
                    ConexaoBanco::Motivo(ex);
        }
        return {};
    }
}

namespace {

// The box row itself.
void inserirCaixa(ExecucaoEtiqueta& run) {
    // Expects e.idLoteEntradaGerado to hold the id gravar has just drawn; every other column comes
    // from the label as it stands.
    TEtiqueta& e = run.etiqueta;
    zdb::Database& db = run.Banco();
    Query ins(&db);
    // Production, expiry and print dates go through trunc, so only their day is stored; slaughter
    // and freezing dates are stored as given.
    ins.SetSQL(QStringList{
        QStringLiteral(" INSERT INTO /*PRG #8214*/ zorva_pcp.lote_entrada "),
        QStringLiteral(
            "   ( id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso, tipo_movimento,"),
        QStringLiteral("     especie_movimento, id_parametro_lote, data_validade, quantidade, "
                       "tipo_embalagem, tara_total,"),
        QStringLiteral("     reimpressao, producao, reprocessamento, tara_embalagem, tara_caixa, "
                       "id_tabela_pcp, id_idioma,"),
        QStringLiteral(
            "     id_item_tabela_pcp, data_impressa, data_abate, id_lote_anterior, data_congelamento, sexo,"),
        QStringLiteral("     codigo_sif, id_local_producao, id_linha_producao, id_ordem_venda, "
                       "sequencial_pedido, id_pallet,"),
        QStringLiteral(
            "     nome_terminal, peso_padrao_real, ID_PROCESSO, AGRUPARPROCESSO, UTILIZA_PROCESSO_PRODUCAO,"),
        QStringLiteral("     QTDE_VARA, ID_RECIPIENTE_INDUSTRIAL, TARA_TOTAL_VARA, PESO_RECIPIENTE, "
                       "ID_RECEPCAO_ORIGEM,"),
        QStringLiteral("     ID_RASTREIO_ORIGEM, etiqueta_impressa )"),
        QStringLiteral(
            " VALUES ( :id_lote_entrada, :numero_caixa, trunc(:data_producao), :sequencial_produto, :peso,"),
        QStringLiteral("     :tipo_movimento, :especie_movimento, :id_parametro_lote, trunc(:data_validade), "
                       ":quantidade,"),
        QStringLiteral(
            "     :tipo_embalagem, :tara_total, :reimpressao, :producao, :reprocessamento, :tara_embalagem,"),
        QStringLiteral(
            "     :tara_caixa, :id_tabela_pcp, :id_idioma, :id_item_tabela_pcp, trunc(:data_impressa ),"),
        QStringLiteral("     :data_abate, :id_lote_anterior, :data_congelamento, :sexo, :codigo_sif, "
                       ":id_local_producao,"),
        QStringLiteral(
            "     :id_linha_producao, :id_ordem_venda, :sequencial_pedido, :id_pallet, :nome_terminal,"),
        QStringLiteral("     :peso_padrao_real, :ID_PROCESSO, :AGRUPARPROCESSO, :UTILIZA_PROCESSO_PRODUCAO, "
                       ":QTDE_VARA,"),
        QStringLiteral(
            "     :ID_RECIPIENTE_INDUSTRIAL, :TARA_TOTAL_VARA, :PESO_RECIPIENTE, :ID_RECEPCAO_ORIGEM,"),
        QStringLiteral("     :ID_RASTREIO_ORIGEM, :etiqueta_impressa )")});
    using zdb::DataType;
    ins.Bind(QStringLiteral("id_lote_entrada"), DataType::Float, e.idLoteEntradaGerado);
    ins.Bind(QStringLiteral("numero_caixa"), DataType::String, Value(e.numeroCaixa));
    ins.Bind(QStringLiteral("data_producao"), DataType::DateTime, data(e.dataProducao));
    ins.Bind(QStringLiteral("sequencial_produto"), DataType::Float, Value(e.sequencialProduto));
    ins.Bind(QStringLiteral("peso"), DataType::Float, Value(e.pesoLiquido));
    ins.Bind(QStringLiteral("tipo_movimento"), DataType::Float, Value(e.tipoMovimento));
    ins.Bind(QStringLiteral("especie_movimento"), DataType::String, Value(e.especieMovimento));
    ins.Bind(QStringLiteral("id_parametro_lote"), DataType::Float, Value(e.idParametroLote));
    ins.Bind(QStringLiteral("data_validade"), DataType::DateTime, data(e.dataValidade));
    ins.Bind(QStringLiteral("quantidade"), DataType::Integer, Value(e.qtdPC));
    // A NULL packing type stays NULL; any other value is stored as a number.
    ins.Bind(QStringLiteral("tipo_embalagem"), DataType::Float,
             e.tipoEmbalagem.isNull() ? Value() : Value(e.tipoEmbalagem.toDouble()));
    ins.Bind(QStringLiteral("tara_total"), DataType::Float, Value(e.tara));
    ins.Bind(QStringLiteral("reimpressao"), DataType::Integer, Value(e.reimpressao));
    ins.Bind(QStringLiteral("producao"), DataType::Integer, Value(e.producao));
    ins.Bind(QStringLiteral("reprocessamento"), DataType::Integer, Value(e.reprocessamento));
    ins.Bind(QStringLiteral("tara_embalagem"), DataType::Float, Value(e.taraEmbalagem));
    ins.Bind(QStringLiteral("tara_caixa"), DataType::Float, Value(e.taraCaixa));
    ins.Bind(QStringLiteral("id_tabela_pcp"), DataType::Float, e.idTabelaPcp);
    ins.Bind(QStringLiteral("id_idioma"), DataType::Unknown, e.idIdioma);
    ins.Bind(QStringLiteral("id_item_tabela_pcp"), DataType::Float, e.idItemTabelaPcp);
    ins.Bind(QStringLiteral("data_impressa"), DataType::DateTime, data(e.dataImpressa));
    ins.Bind(QStringLiteral("data_abate"), DataType::DateTime, e.dataAbate);
    ins.Bind(QStringLiteral("id_lote_anterior"), DataType::Float, e.idLoteAnteriorRep);
    ins.Bind(QStringLiteral("data_congelamento"), DataType::DateTime, e.dataCongelamento);
    ins.Bind(QStringLiteral("sexo"), DataType::String, e.sexo);
    ins.Bind(QStringLiteral("codigo_sif"), DataType::String, Value(e.codigoSif));
    ins.Bind(QStringLiteral("id_local_producao"), DataType::Float, e.idLocalProducao);
    ins.Bind(QStringLiteral("id_linha_producao"), DataType::Float, Value(e.idLinhaProducao));
    ins.Bind(QStringLiteral("id_ordem_venda"), DataType::Float, e.idOrdemVenda);
    ins.Bind(QStringLiteral("sequencial_pedido"), DataType::Float, e.sequencialPedido);
    ins.Bind(QStringLiteral("id_pallet"), DataType::Float, e.idPallet);
    ins.Bind(QStringLiteral("nome_terminal"), DataType::String, Value(e.nomeTerminal));
    ins.Bind(QStringLiteral("peso_padrao_real"), DataType::Float, nuloSeZero(e.pesoPadraoReal));
    ins.Bind(QStringLiteral("ID_PROCESSO"), DataType::Float, nuloSeZero(e.idProcesso));
    ins.Bind(QStringLiteral("AGRUPARPROCESSO"), DataType::String, Value(e.agruparProcesso));
    // The flag is stored as 1 or 0.
    ins.Bind(QStringLiteral("UTILIZA_PROCESSO_PRODUCAO"), DataType::Float,
             Value(e.utilizaProcessoProducao ? 1.0 : 0.0));
    ins.Bind(QStringLiteral("QTDE_VARA"), DataType::Float, Value(e.qtdeVara));
    ins.Bind(QStringLiteral("ID_RECIPIENTE_INDUSTRIAL"), DataType::Float,
             nuloSeZero(e.idRecipienteIndustrial));
    ins.Bind(QStringLiteral("TARA_TOTAL_VARA"), DataType::Float, Value(e.taraTotalVara));
    ins.Bind(QStringLiteral("PESO_RECIPIENTE"), DataType::Float, Value(e.pesoRecipiente));
    ins.Bind(QStringLiteral("ID_RECEPCAO_ORIGEM"), DataType::Float, nuloSeZeroOuNulo(e.idRecepcaoOrigem));
    ins.Bind(QStringLiteral("ID_RASTREIO_ORIGEM"), DataType::Float, nuloSeZeroOuNulo(e.idRastreioOrigem));
    // The printed mark: a box whose label is due has none until the printer takes the label; a box of a
    // product that prints no label is complete as recorded.
    ins.Bind(QStringLiteral("etiqueta_impressa"), DataType::Integer, Value(e.imprimeTesteira ? 0 : 2));
    ins.ExecSQL();
}

// The box's side rows: the reprocessed earlier box and its ledger entry, the internal labels read for the
// box, the automatic-production log.
void linhasDaCaixa(ExecucaoEtiqueta& run) {
    TEtiqueta& e = run.etiqueta;
    zdb::Database& db = run.Banco();
    using zdb::DataType;
    zdb::Connection& conn = db.connection();
    // Reprocessing books the earlier box, e.idLoteAnteriorRep, in its own nested transaction
    // inside the caller's.
    if (e.reprocessamento == 1) {
        // The earlier box is marked reprocessed and its movement booked, together.
        zdb::Transaction t(conn);
        Query c(&db);
        // The storeroom falls back to the material's when the earlier box has none.
        c.SetSQL(QStringList{
            QStringLiteral("select l.id_lote_entrada, l.sequencial_produto,"),
            QStringLiteral("       nvl(l.codigo_almoxarifado, m.codigo_almoxarifado) codigo_almoxarifado, "
                           "l.numero_caixa,"),
            QStringLiteral("       l.data_producao, l.peso, l.tipo_movimento, l.especie_movimento"),
            QStringLiteral("  from zorva_mat.material m, zorva_ven.produto p, zorva_pcp.lote_entrada l"),
            QStringLiteral(" where l.sequencial_produto = p.sequencial_produto and p.codigo_material = "
                           "m.codigo_material"),
            QStringLiteral("   and l.id_lote_entrada = :id_lote_entrada")});
        c.Bind(QStringLiteral("id_lote_entrada"), DataType::Float, e.idLoteAnteriorRep);
        c.Open();
        // An earlier box that is not found is skipped without error, and the new box is still
        // recorded.
        if (!c.IsEmpty()) {
            Query up(&db);
            // The earlier box is marked reprocessed and cancelled in the same update.
            up.SetSQL(
                QStringLiteral("UPDATE ZORVA_PCP.LOTE_ENTRADA SET REPROCESSAMENTO = 1, CANCELADO = 1 "
                               "WHERE ID_LOTE_ENTRADA = :id_lote_entrada"));
            up.Bind(QStringLiteral("id_lote_entrada"), DataType::Float, e.idLoteAnteriorRep);
            up.ExecSQL();
            const Value id = c.FieldByName(QStringLiteral("id_lote_entrada")).GetValue();
            // The ledger entry takes the earlier box's own values, with its id passed both first
            // and in the twelfth place, then "S" and 0 last.
            conn.callRoutine(QStringLiteral("zorva_pcp.pkg_conta_corrente_lote.incluir"),
                             {id,
                              {},
                              {},
                              {},
                              {},
                              {},
                              c.FieldByName(QStringLiteral("sequencial_produto")).GetValue(),
                              c.FieldByName(QStringLiteral("codigo_almoxarifado")).GetValue(),
                              c.FieldByName(QStringLiteral("numero_caixa")).GetValue(),
                              c.FieldByName(QStringLiteral("data_producao")).GetValue(),
                              c.FieldByName(QStringLiteral("peso")).GetValue(),
                              id,
                              c.FieldByName(QStringLiteral("tipo_movimento")).GetValue(),
                              c.FieldByName(QStringLiteral("especie_movimento")).GetValue(),
                              {},
                              Value(QStringLiteral("S")),
                              Value(0.0)});
        }
        // Committing this nested transaction still leaves it undone if the caller's side-row
        // transaction rolls back.
        t.commit();
    }
    // The internal labels read for the box become the box's, unless another box took one meanwhile: then
    // the box is not recorded.
    std::vector<double> internas;
    // Ids handed over in etiquetasInternas take precedence over the open query.
    if (e.etiquetasInternas) {
        internas = *e.etiquetasInternas;
    } else if (e.Q_EtiquetaInterna && e.Q_EtiquetaInterna->Active()) {
        // Reads every ID from the open query of labels read for the box.
        for (e.Q_EtiquetaInterna->First(); !e.Q_EtiquetaInterna->Eof(); e.Q_EtiquetaInterna->Next())
            internas.push_back(e.Q_EtiquetaInterna->FieldByName(QStringLiteral("ID")).AsFloat());
        // Closed and opened again, so the query is left active after the loop ran it to Eof.
        e.Q_EtiquetaInterna->Close();
        e.Q_EtiquetaInterna->Open();
    }
    if (!internas.empty()) {
        // ReservarEtiquetasInternas claims the labels one by one and stops at the first one taken;
        // claims made before it are undone when this throw rolls back the side rows.
        if (const auto indisponivel = ReservarEtiquetasInternas(db, e.idLoteEntradaGerado, internas)) {
            const QString msg = MensagemEtiquetaInternaIndisponivel(e.numeroCaixa, *indisponivel);
            // Thrown as FalhaGravacao, which is not a std::exception: it passes gravar's catch
            // around linhasDaCaixa untouched and keeps this message instead of the generic one.
            throw FalhaGravacao{QStringLiteral("05-") + msg, msg, true};
        }
    }
    // Only a label marked for automatic production gets the log row, tied to the box just written.
    if (e.geraProducaoAutomatica) {
        const double id = ProximoSequencial(QStringLiteral("zorva_pcp.sq_producao_automatica"));
        // The PLC text joins the pre-label reading, the piece count as two digits and the net
        // weight in grams with '%'; a weight of 12.5 kg goes in as 12500 followed by 'g'.
        const QString plc = e.PreEtiquetasLeitura + u'%' +
                            FormatarNumero(QStringLiteral("00"), e.PreEtiquetaQtdePecas) + u'%' +
                            zdb::compat::decimalText(e.pesoLiquido * 1000) + u'g';
        Query pa(&db);
        pa.SetSQL(QStringList{
            QStringLiteral(
                "INSERT INTO zorva_pcp.producao_automatica (id_producao_automatica, id_linha_producao,"),
            QStringLiteral("  id_pre_etiqueta, id_lote_entrada, data_producao, data_criacao, "
                           "usuario_criacao, string_plc,"),
            QStringLiteral("  mensagem_erro, id_tabela_pcp, origem_automatica)"),
            QStringLiteral("VALUES (:id, :linha, :pre, :lote, trunc(:data), sysdate(), user_name(), :plc, "
                           ":msg, :op, 0)")});
        pa.Bind(QStringLiteral("id"), DataType::Float, Value(id));
        pa.Bind(QStringLiteral("linha"), DataType::Float, Value(e.idLinhaProducao));
        pa.Bind(QStringLiteral("pre"), DataType::Float, Value(e.PreEtiquetaID));
        pa.Bind(QStringLiteral("lote"), DataType::Float, e.idLoteEntradaGerado);
        pa.Bind(QStringLiteral("data"), DataType::DateTime, data(e.dataProducao));
        pa.Bind(QStringLiteral("plc"), DataType::String, Value(plc));
        pa.Bind(QStringLiteral("msg"), DataType::String,
                Value(QStringLiteral("Gerado Lote Entrada (Saída de Produção)")));
        pa.Bind(QStringLiteral("op"), DataType::Float, e.idTabelaPcp);
        pa.ExecSQL();
    }
}

// The box's share of each slaughter lot.
void gravarLotesAbate(ExecucaoEtiqueta& run, const std::vector<TLoteAbate>& lista) {
    // Adds each lot's pieces to the box's existing share of that lot, or creates the share.
    TEtiqueta& e = run.etiqueta;
    zdb::Database& db = run.Banco();
    for (const TLoteAbate& lote : lista) {
        // The id is drawn before it is known to be needed, so an update that finds a row leaves it
        // unused.
        const double idNovo = ProximoSequencial(QStringLiteral("ZORVA_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE"));
        // One nested transaction per lot keeps each update-or-insert pair together.
        zdb::Transaction t(db);
        Query up(&db);
        up.SetSQL(QStringList{QStringLiteral("update zorva_pcp.lote_entrada_lote_abate"),
                              QStringLiteral("   set quantidade_peca = quantidade_peca + :quantidade_peca"),
                              QStringLiteral(" where id_lote_entrada = :id_lote_entrada"),
                              QStringLiteral("   and id_lote_abate = :id_lote_abate")});
        up.Bind(QStringLiteral("quantidade_peca"), zdb::DataType::Float, lote.quantidadePeca);
        up.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, e.idLoteEntradaGerado);
        up.Bind(QStringLiteral("id_lote_abate"), zdb::DataType::Float, lote.idLoteAbate);
        up.ExecSQL();
        // No share for this box and lot yet: one is inserted. Example: an existing share of 5
        // pieces plus an entry of 3 becomes 8; with no share, the new row starts at 3.
        if (up.RowsAffected() == 0) {
            Query ins(&db);
            ins.SetSQL(QStringList{
                QStringLiteral("insert into zorva_pcp.lote_entrada_lote_abate"),
                QStringLiteral(
                    "  (quantidade_peca, id_lote_entrada_lote_abate, id_lote_entrada, id_lote_abate)"),
                QStringLiteral("values (:quantidade_peca, :id_lote_entrada_lote_abate, :id_lote_entrada, "
                               ":id_lote_abate)")});
            ins.Bind(QStringLiteral("quantidade_peca"), zdb::DataType::Float, lote.quantidadePeca);
            ins.Bind(QStringLiteral("id_lote_entrada_lote_abate"), zdb::DataType::Float, Value(idNovo));
            ins.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, e.idLoteEntradaGerado);
            ins.Bind(QStringLiteral("id_lote_abate"), zdb::DataType::Float, lote.idLoteAbate);
            ins.ExecSQL();
        }
        t.commit();
    }
}

// Takes a free shelf position for the box. Another station may take the same position between the look-up
// and the update: the update only takes a position that is still free, and the look-up is repeated.
double ocuparPrateleira(zdb::Database& db, const QString& tipoPrateleira, double sequencialProduto,
                        const Value& idCaixa, const QString& numeroCaixa) {
    // "P" picks the product's shelves; any other value picks the shelves with no product.
    const bool porProduto = tipoPrateleira == u"P";
    // The shelves of the product ('P') or the loose shelves ('A').
    const QString filtro = porProduto ? QStringLiteral("%1.sequencial_produto = :sequencial_produto")
                                      : QStringLiteral("%1.sequencial_produto IS NULL");
    // The loose-shelf filter has no :sequencial_produto parameter, so binding is skipped there.
    auto bindProduto = [&](Query& q) {
        if (zdb::Param* p = q.FindParam(QStringLiteral("sequencial_produto")))
            p->SetAsFloat(sequencialProduto);
    };
    constexpr int kTentativas = 20;
    for (int tentativa = 0; tentativa < kTentativas; ++tentativa) {
        Query cheio(&db);
        // Counts the shelves of this kind whose highest-id position holds a box; any count above
        // zero means at least one shelf has its last position filled.
        cheio.SetSQL(
            QStringLiteral("SELECT count(*) FROM zorva_pcp.item_prateleira ip JOIN zorva_pcp.prateleira p ON "
                           "p.id_prateleira = "
                           "ip.id_prateleira "
                           " WHERE %1 AND ip.id_lote_entrada IS NOT NULL"
                           "   AND ip.id_item_prateleira = (SELECT max(ip2.id_item_prateleira) FROM "
                           "zorva_pcp.item_prateleira ip2"
                           "         JOIN zorva_pcp.prateleira p2 ON p2.id_prateleira = ip2.id_prateleira"
                           "        WHERE p2.numero_prateleira = p.numero_prateleira AND %2)")
                .arg(filtro.arg(QStringLiteral("p")), filtro.arg(QStringLiteral("p2"))));
        bindProduto(cheio);
        cheio.Open();
        const bool lotado = cheio.Fields(0).AsInteger() > 0;
        Query posicao(&db);
        // With some shelf full, each shelf offers its lowest free position, and the first of these
        // by corridor and shelf number is taken.
        if (lotado) {
            posicao.SetSQL(
                QStringLiteral("SELECT ip.id_item_prateleira FROM zorva_pcp.item_prateleira ip"
                               "  JOIN zorva_pcp.prateleira p ON p.id_prateleira = ip.id_prateleira"
                               " WHERE %1 AND ip.id_lote_entrada IS NULL"
                               "   AND ip.ordem = (SELECT min(ip2.ordem) FROM zorva_pcp.item_prateleira ip2"
                               "         JOIN zorva_pcp.prateleira p2 ON p2.id_prateleira = ip2.id_prateleira"
                               "        WHERE p2.numero_prateleira = p.numero_prateleira AND %2 AND "
                               "ip2.id_lote_entrada IS NULL)"
                               " ORDER BY p.corredor, p.numero_prateleira LIMIT 1")
                    .arg(filtro.arg(QStringLiteral("p")), filtro.arg(QStringLiteral("p2"))));
        } else {
            // Otherwise the box takes the position just after the highest filled one across all
            // shelves of this kind: with positions up to ordem 4 filled, it looks for a free ordem
            // 5; with none filled, ordem 1. Product shelves are ordered by corridor and shelf
            // number, and loose shelves take whichever row comes first.
            posicao.SetSQL(
                QStringLiteral(
                    "SELECT ip.id_item_prateleira FROM zorva_pcp.item_prateleira ip"
                    "  JOIN zorva_pcp.prateleira p ON p.id_prateleira = ip.id_prateleira"
                    " WHERE %1 AND ip.id_lote_entrada IS NULL"
                    "   AND ip.ordem = COALESCE((SELECT max(ip2.ordem) FROM zorva_pcp.item_prateleira ip2"
                    "         JOIN zorva_pcp.prateleira p2 ON p2.id_prateleira = ip2.id_prateleira"
                    "        WHERE %2 AND ip2.id_lote_entrada IS NOT NULL), 0) + 1"
                    "%3 LIMIT 1")
                    .arg(filtro.arg(QStringLiteral("p")), filtro.arg(QStringLiteral("p2")),
                         porProduto ? QStringLiteral(" ORDER BY p.corredor, p.numero_prateleira")
                                    : QString()));
        }
        bindProduto(posicao);
        posicao.Open();
        // No free position at all is not an error: 0 is returned and nothing is written.
        if (posicao.IsEmpty()) return 0;
        const double id = posicao.Fields(0).AsFloat();
        Query up(&db);
        if (!idCaixa.isNull()) {
            up.SetSQL(
                QStringLiteral("UPDATE zorva_pcp.item_prateleira SET id_lote_entrada = :id_lote_entrada "
                               "WHERE id_item_prateleira = :id_item_prateleira AND id_lote_entrada IS NULL"));
            up.Bind(QStringLiteral("id_lote_entrada"), zdb::DataType::Float, idCaixa);
        } else {
            // A run that writes no box row places the box the caller named by its number.
            up.SetSQL(
                QStringLiteral("UPDATE zorva_pcp.item_prateleira SET id_lote_entrada = "
                               "(SELECT max(l.id_lote_entrada) FROM zorva_pcp.lote_entrada l WHERE "
                               "l.numero_caixa = :numero_caixa) "
                               "WHERE id_item_prateleira = :id_item_prateleira AND id_lote_entrada IS NULL"));
            up.ParamByName(QStringLiteral("numero_caixa")).SetAsString(numeroCaixa);
        }
        up.ParamByName(QStringLiteral("id_item_prateleira")).SetAsFloat(id);
        up.ExecSQL();
        // Exactly one row changed means the position is this box's; zero rows means it was taken
        // meanwhile, and the look-up starts again.
        if (up.RowsAffected() == 1) return id;
    }
    // Twenty lost races raise an error, which gravar turns into a shelf failure.
    throw zdb::Error(QStringLiteral("no free shelf position could be taken after %1 tries").arg(kTentativas));
}

// What one call writes: the box row with its side rows, the slaughter-lot shares, the shelf position.
struct Etapas {
    // Inserts the box row and its side rows; needs validouEtq.
    bool caixa = false;
    // Writes the shares of the label's listaLoteAbate.
    bool lotes = false;
    // Takes a shelf position for the box written in this call or, when none was written, for
    // e.idLoteEntrada.
    bool prateleira = false;
};

// Writes what is asked in one transaction. A failure rolls back what this call wrote after the box row,
// cancels the box (its row goes, the database records why, earlier side rows go with it), commits that,
// and only then shows the message: no message waits for the operator while the transaction holds the
// connection. Returns false when the label was cancelled and the run goes on; throws FimDaExecucao when
// the run ends.
bool gravar(ExecucaoEtiqueta& run, Etapas etapas) {
    TEtiqueta& e = run.etiqueta;
    std::shared_ptr<std::vector<TLoteAbate>> lista;
    // The list is taken only when the label validated; otherwise it stays on the label.
    if (etapas.lotes && run.validouEtq && e.listaLoteAbate) {
        lista = std::move(e.listaLoteAbate);  // the run owns it from here; later labels find no list
        e.listaLoteAbate.reset();
    }
    // Nothing is written for a label that did not validate, and with nothing left to write the
    // call counts as success.
    etapas.caixa = etapas.caixa && run.validouEtq;
    etapas.prateleira = etapas.prateleira && run.validouEtq;
    if (!etapas.caixa && !lista && !etapas.prateleira) return true;

    zdb::Database& db = run.Banco();
    std::optional<FalhaGravacao> falha;
    bool reprocessou = false;
    // Only a box with a positive pallet id is placed on a pallet; a NULL or zero id leaves both
    // pallet steps out.
    const bool comPallet = etapas.caixa && !e.idPallet.isNull() && e.idPallet.toDouble() > 0;
    std::vector<double> encheu;  // the pallet this box filled, closed with it
    std::vector<double> cheios;  // full pallets found open when the box looked for its pallet, closed then
    bool gravou = false;         // the transaction was committed
    {
        // Outer transaction: each step below runs in a nested one inside it, so a step's failure
        // is undone on its own while the cancel is still committed here.
        zdb::Transaction t(db);
        if (etapas.caixa && e.validaTesteira) {
            // The order item is locked until this box is written: a closing item is passed by one box only,
            // whichever station weighs it.
            std::optional<ReservaItem> reserva;
            try {
                zdb::Transaction item(db);
                reserva = ReservaItemOrdem(db, e);
                // The item check's writes are released into t, so they stand or fall with t.
                item.commit();
            } catch (const std::exception& ex) {
                // The check's own failure lets the box pass, as the pre-print checks do.
                qWarning("box %s: order item check failed: %s", qPrintable(e.numeroCaixa), ex.what());
            }
            // The check refused the box: t commits only the item check's writes, the label stops
            // validating, and the operator sees the message with code 35.
            if (reserva && !reserva->grava) {
                t.commit();  // an item this box closed stays closed; the box is not written
                run.validouEtq = false;
                run.MostrarMensagem(reserva->mensagem, 35, true);
                if (reserva->encerraExecucao) throw FimDaExecucao();
                return false;
            }
        }
        if (etapas.caixa) {
            // No row of an earlier label of the run may be taken for this one's when writing fails early.
            e.idLoteEntradaGerado = Value();
            try {
                zdb::Transaction linha(db);
                // Kept on the label, so the side rows, the pallet and the shelf all refer to this
                // id.
                e.idLoteEntradaGerado = Value(ProximoSequencial(QStringLiteral("zorva_pcp.sq_lote_entrada")));
                // The box goes on the item's open pallet, chosen under the pallet's lock.
                if (comPallet) {
                    // PalletDaCaixa returns the pallet the box goes on and adds any full pallets
                    // it meets to cheios; a result of 0 or less leaves the box without a pallet.
                    const double id = pallets::Pallets(db).PalletDaCaixa(
                        e.idItemTabelaPcp.isNull() ? 0.0 : e.idItemTabelaPcp.toDouble(), e.nomeTerminal,
                        e.idPallet.toDouble(), cheios);
                    e.idPallet = id > 0 ? Value(id) : Value();
                }
                inserirCaixa(run);
                linha.commit();
            } catch (const std::exception& ex) {
                // Nothing of this box was written: there is nothing to cancel.
                t.rollback();
                e.idLoteEntradaGerado = Value();
                const FalhaGravacao f = falhaTesteira("05-", ex, e.numeroCaixa);
                run.MostrarMensagem(f.mensagem, 12, true);
                throw FimDaExecucao();
            }
            // Each label prints the box it belongs to.
            e.idLoteEntrada = e.idLoteEntradaGerado;
        }
        try {
            // Side rows, slaughter lots, shelf and pallet closing share one nested transaction: if
            // any of them throws, all roll back together, while the box row stays so it can be
            // cancelled.
            zdb::Transaction lados(db);
            if (etapas.caixa) {
                try {
                    linhasDaCaixa(run);
                    // Recorded only once the side rows are written, and reset below if the side
                    // transaction fails.
                    reprocessou = e.reprocessamento == 1;
                } catch (const std::exception& ex) {
                    throw falhaTesteira("05-", ex, e.numeroCaixa);
                }
            }
            if (lista) {
                try {
                    gravarLotesAbate(run, *lista);
                } catch (const std::exception& ex) {
                    // Step code 06 marks a slaughter-lot failure in the cancel reason.
                    throw falhaTesteira("06-", ex, e.numeroCaixa);
                }
            }
            if (etapas.prateleira) {
                try {
                    // The shelf refers to the box written in this call or, when none was, to the
                    // box already on the label.
                    ocuparPrateleira(db, e.tipoPrateleira, e.sequencialProduto,
                                     e.idLoteEntradaGerado.isNull() ? e.idLoteEntrada : e.idLoteEntradaGerado,
                                     e.numeroCaixa);
                } catch (const std::exception& ex) {
                    // motivo keeps the database's error text under code 01; the run is not ended.
                    throw FalhaGravacao{QStringLiteral("01-") + zdb::errorText(ex), QString(), false};
                }
            }
            // A box that fills its pallet closes it, with the count read under the pallet's lock.
            if (comPallet && !e.idPallet.isNull()) {
                try {
                    // AposCaixa may add this pallet to encheu when this box filled it; the list is
                    // kept only if everything commits.
                    pallets::Pallets(db).AposCaixa(e.idPallet.toDouble(), encheu);
                } catch (const std::exception& ex) {
                    throw falhaTesteira("05-", ex, e.numeroCaixa);
                }
            }
            lados.commit();
        } catch (const FalhaGravacao& f) {
            falha = f;
            reprocessou = false;
            encheu.clear();
        } catch (const std::exception& ex) {
            // Releasing the side rows' savepoint failed: they went with it.
            falha = falhaTesteira("05-", ex, e.numeroCaixa);
            reprocessou = false;
            encheu.clear();
        }
        try {
            // CancelarEtiqueta writes inside t, so its effect and the box row commit in one step;
            // a failure of its own lands in the catch below.
            if (falha) run.CancelarEtiqueta(falha->motivo);
            t.commit();
            gravou = true;
        } catch (const std::exception& ex) {
            // The commit itself cut with the session: whether the box stayed only the database can say.
            const bool duvida = !falha && etapas.caixa && zdb::isConnectionLost(ex);
            std::optional<bool> ficou;
            if (duvida) ficou = caixaFicou(run, e.idLoteEntradaGerado);
            if (ficou && *ficou) {
                // The commit went through before the session was lost: the box is whole and its label
                // follows.
                qWarning("box %s: its commit was cut with the session, and it stayed",
                         qPrintable(e.numeroCaixa));
            } else {
                // Nothing of this call stays (a box row it wrote goes with the rollback); the run ends.
                qWarning("box %s: writing or cancelling failed: %s", qPrintable(e.numeroCaixa), ex.what());
                if (!falha) falha = falhaTesteira("05-", ex, e.numeroCaixa);
                // The database gave no answer at all, so the operator is told the outcome is
                // unknown rather than that the box failed.
                if (duvida && !ficou)
                    falha->mensagem =
                        QStringLiteral("Não foi possível confirmar se a caixa %1 foi gravada!\r")
                            .arg(e.numeroCaixa) +
                        ConexaoBanco::MensagemIndisponivel();
                // Any failure at the commit ends the run, even a shelf failure that would
                // otherwise let it go on.
                falha->encerra = true;
                // A shelf failure has no message, so the commit error supplies one.
                if (falha->mensagem.isEmpty())
                    falha->mensagem =
                        QStringLiteral("Problemas ao gerar Etiqueta Testeira! \r") + zdb::errorText(ex);
                // The box id is cleared so no later step treats the rolled-back row as written.
                if (etapas.caixa) e.idLoteEntradaGerado = Value();
            }
        }
    }
    // Full pallets met while choosing this box's pallet are recorded only when the commit returned
    // normally.
    if (gravou) e.palletsEncerrados.insert(e.palletsEncerrados.end(), cheios.begin(), cheios.end());
    // The box step succeeded: the pallet it filled is recorded, and the run is marked with a
    // pending box and whether it reprocessed an earlier one.
    if (etapas.caixa && !falha) {
        e.palletsEncerrados.insert(e.palletsEncerrados.end(), encheu.begin(), encheu.end());
        run.caixaPendente = true;
        run.reprocessamentoGravado = reprocessou;
    }
    if (!falha) return true;
    // Shown only now, after the transaction has ended, with code 12 for every failure message
    // here.
    if (!falha->mensagem.isEmpty()) run.MostrarMensagem(falha->mensagem, 12, true);
    if (falha->encerra) throw FimDaExecucao();
    // Only a shelf failure whose cancel committed gets here: the label is cancelled and the run
    // continues.
    return false;
}

}  // namespace

void GerarLoteEntrada(ExecucaoEtiqueta& run) {
    // The return is not used. With the box step alone, false comes only from a refused order item,
    // which also clears validouEtq; every other failure throws.
    gravar(run, {.caixa = true});
}

void AtualizarLoteAbate(ExecucaoEtiqueta& run) {
    // Slaughter lots alone: the return is always true, since every lot or commit failure ends the
    // run by throwing.
    gravar(run, {.lotes = true});
}

bool AtualizarPrateleira(ExecucaoEtiqueta& run) {
    // Shelf alone: false means the position could not be taken and the label was cancelled; the
    // box used is the one already on the label.
    return gravar(run, {.prateleira = true});
}

// All the steps the label asks for run in one call and one transaction, so a lot or shelf failure
// here cancels the box written in the same call.
bool GravarCaixa(ExecucaoEtiqueta& run) {
    const TEtiqueta& e = run.etiqueta;
    return gravar(
        run,
        {.caixa = e.geraLoteEntrada, .lotes = e.atualizaLoteAbate == 1, .prateleira = e.atualizaPrateleira});
}

// Claims each internal label for the box in list order. Returns nothing when every label was
// claimed; otherwise returns the first label that could not be claimed, which is either missing
// (existe false) or already on another box (with its bar code and that box's number). Labels
// claimed before it stay claimed until the caller's transaction rolls back.
std::optional<EtiquetaInternaIndisponivel> ReservarEtiquetasInternas(zdb::Database& db, const Value& idCaixa,
                                                                     const std::vector<double>& ids) {
    using zdb::DataType;
    for (const double id : ids) {
        Query up(&db);
        // A label counts as free with no box or with box id 0, so a label a concurrent station has
        // claimed fails here instead of being overwritten.
        up.SetSQL(QStringList{
            QStringLiteral("UPDATE ZORVA_PCP.ETIQUETA_INTERNA SET ID_LOTE_ENTRADA = :id_lote_entrada"),
            QStringLiteral(" WHERE ID_ETIQUETA_INTERNA = :ID_ETIQUETA_INTERNA"),
            QStringLiteral("   AND (ID_LOTE_ENTRADA IS NULL OR ID_LOTE_ENTRADA = 0)")});
        up.Bind(QStringLiteral("id_lote_entrada"), DataType::Float, idCaixa);
        up.Bind(QStringLiteral("ID_ETIQUETA_INTERNA"), DataType::Float, Value(id));
        up.ExecSQL();
        if (up.RowsAffected() == 1) continue;
        EtiquetaInternaIndisponivel r;
        r.idEtiqueta = id;
        Query q(&db);
        // LEFT JOIN keeps the label when its box row is gone, which gives an empty box number.
        q.SetSQL(QStringList{QStringLiteral("SELECT i.codigo_barras, le.numero_caixa"),
                             QStringLiteral("  FROM zorva_pcp.etiqueta_interna i"),
                             QStringLiteral("  LEFT JOIN zorva_pcp.lote_entrada le ON le.id_lote_entrada = "
                                            "i.id_lote_entrada"),
                             QStringLiteral(" WHERE i.id_etiqueta_interna = :ID_ETIQUETA_INTERNA")});
        q.Bind(QStringLiteral("ID_ETIQUETA_INTERNA"), DataType::Float, Value(id));
        q.Open();
        if (!q.IsEmpty()) {
            r.existe = true;
            r.codigoBarras = q.Fields(0).AsString();
            r.numeroCaixa = q.Fields(1).AsString();
        }
        return r;
    }
    return std::nullopt;
}

QString MensagemEtiquetaInternaIndisponivel(const QString& numeroCaixa,
                                            const EtiquetaInternaIndisponivel& e) {
    const QString caixa = QStringLiteral("A caixa %1 não foi gravada nem impressa!\r").arg(numeroCaixa);
    // Both messages start by naming the box that was not written, as the other box failures do.
    if (!e.existe) return caixa + QStringLiteral("Etiqueta Interna não encontrada!");
    return caixa + QStringLiteral("Etiqueta interna ") + e.codigoBarras +
           QStringLiteral(" já foi lida já na montagem da caixa ( ") + e.numeroCaixa + QStringLiteral(")!");
}

// Places a box by its id outside gravar, with no transaction of its own. Returns the position's
// id, or 0 when no free position exists, and throws after 20 lost races.
double OcuparPosicaoPrateleira(zdb::Database& db, const QString& tipoPrateleira, double sequencialProduto,
                               const Value& idCaixa) {
    return ocuparPrateleira(db, tipoPrateleira, sequencialProduto, idCaixa, QString());
}
