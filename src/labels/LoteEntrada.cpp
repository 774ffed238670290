#include "LoteEntrada.h"

#include "Formato.h"
#include "Sessao.h"
#include "db/Compat.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"

using zdb::Query;
using zdb::Value;

namespace {

// A failure while recording a box's extra rows: shown, the label cancelled with its code, the run ended.
[[noreturn]] void falhaTesteira(ExecucaoEtiqueta& run, const char* codigo, const std::exception& ex) {
    const QString msg = QStringLiteral("Problemas ao gerar Etiqueta Testeira! \r") + zdb::errorText(ex);
    run.MostrarMensagem(msg, 12, true);
    run.CancelarEtiqueta(QString::fromLatin1(codigo) + msg);
    throw FimDaExecucao();
}

// Binds a value of the record as the given type; a null stays null.
void bind(Query& q, const QString& nome, zdb::DataType tipo, const Value& v) {
    zdb::Param& p = q.ParamByName(nome);
    p.SetDataType(tipo);
    p.SetValue(v);
}

Value nuloSeZero(double v) { return v == 0 ? Value() : Value(v); }
Value nuloSeZeroOuNulo(const Value& v) { return v.isNull() || v.toDouble() == 0 ? Value() : v; }
Value data(const QDateTime& dt) { return dt.isValid() ? Value(dt) : Value(); }

}  // namespace

bool DeveGerarNumeroCaixa(const TEtiqueta& e) {
    return e.numeroCaixa.toUpper() != u"ISENTO" && (e.numeroCaixa.isEmpty() || e.iteracaoEtiquetas > 1);
}

QString GerarNumeroCaixa(ExecucaoEtiqueta& run) {
    TEtiqueta& e = run.etiqueta;
    zdb::Database& db = run.Banco();
    try {
        Query q(&db);
        q.SetSQL(QStringLiteral(" select /*PRG #8214*/         lp.codigo_fabrica    from zorva_pcp.linha_producao lp "
                                "  where lp.id_linha_producao = :id_linha_producao "));
        q.ParamByName(QStringLiteral("id_linha_producao")).SetAsFloat(e.idLinhaProducao);
        q.Open();
        e.codigoFabricaCodBar = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    } catch (const std::exception&) {
        // The factory code stays as it was.
    }
    try {
        const Value empresa = BuscaValor(QStringLiteral("ZORVA_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                                         QStringLiteral("ID_LINHA_PRODUCAO"), QString(), Value(e.idLinhaProducao));
        Query p(&db);
        p.SetSQL(QStringLiteral(" select /*PRG #8214*/ p.*,         e.sif,         p.imprime_empresa "
                                "   from zorva_pcp.parametro_numero_etiqueta p,         zorva_fis.empresa e "
                                "  where p.codigo_empresa = e.codigo_empresa      and e.codigo_empresa = :codigo_empresa "));
        p.ParamByName(QStringLiteral("codigo_empresa")).SetDataType(zdb::DataType::Float);
        p.ParamByName(QStringLiteral("codigo_empresa")).SetValue(empresa);
        p.Open();
        const QString formato = p.IsEmpty() ? QString() : p.FieldByName(QStringLiteral("formato_numero_caixa")).AsString();
        const qint64 imprimeEmpresa = p.IsEmpty() ? 0 : p.FieldByName(QStringLiteral("imprime_empresa")).AsInteger();
        const double n = ProximoSequencial(QStringLiteral("ZORVA_PCP.SQ_NUMERO_CAIXA"));
        QString numero = FormatarNumero(formato.isEmpty() ? QStringLiteral("00000000") : formato, n);
        if (imprimeEmpresa == 1) {
            // A line without a factory code (or one that is not a number) makes no number.
            const double fabrica = Value(e.codigoFabricaCodBar).toDouble();
            if (e.codigoFabricaCodBar.trimmed().isEmpty()) return {};
            numero += FormatarNumero(QStringLiteral("000"), fabrica);
        }
        return numero;
    } catch (const std::exception&) {
        return {};
    }
}

void GerarLoteEntrada(ExecucaoEtiqueta& run) {
    if (!run.validouEtq) return;
    TEtiqueta& e = run.etiqueta;
    zdb::Database& db = run.Banco();
    // No row of an earlier label of the run may be taken for this one's when writing fails early.
    e.idLoteEntradaGerado = Value();
    try {
        e.idLoteEntradaGerado = Value(ProximoSequencial(QStringLiteral("zorva_pcp.sq_lote_entrada")));
        // A new box's label prints that box (layouts bind ID_LOTE_ENTRADA); a reprint names its own.
        if (e.idLoteEntrada.isNull()) e.idLoteEntrada = e.idLoteEntradaGerado;
        Query ins(&db);
        ins.SetSQL(QStringList{
            QStringLiteral(" INSERT INTO /*PRG #8214*/ zorva_pcp.lote_entrada "),
            QStringLiteral("   ( id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso, tipo_movimento,"),
            QStringLiteral("     especie_movimento, id_parametro_lote, data_validade, quantidade, tipo_embalagem, tara_total,"),
            QStringLiteral("     reimpressao, producao, reprocessamento, tara_embalagem, tara_caixa, id_tabela_pcp, id_idioma,"),
            QStringLiteral("     id_item_tabela_pcp, data_impressa, data_abate, id_lote_anterior, data_congelamento, sexo,"),
            QStringLiteral("     codigo_sif, id_local_producao, id_linha_producao, id_ordem_venda, sequencial_pedido, id_pallet,"),
            QStringLiteral("     nome_terminal, peso_padrao_real, ID_PROCESSO, AGRUPARPROCESSO, UTILIZA_PROCESSO_PRODUCAO,"),
            QStringLiteral("     QTDE_VARA, ID_RECIPIENTE_INDUSTRIAL, TARA_TOTAL_VARA, PESO_RECIPIENTE, ID_RECEPCAO_ORIGEM,"),
            QStringLiteral("     ID_RASTREIO_ORIGEM )"),
            QStringLiteral(" VALUES ( :id_lote_entrada, :numero_caixa, trunc(:data_producao), :sequencial_produto, :peso,"),
            QStringLiteral("     :tipo_movimento, :especie_movimento, :id_parametro_lote, trunc(:data_validade), :quantidade,"),
            QStringLiteral("     :tipo_embalagem, :tara_total, :reimpressao, :producao, :reprocessamento, :tara_embalagem,"),
            QStringLiteral("     :tara_caixa, :id_tabela_pcp, :id_idioma, :id_item_tabela_pcp, trunc(:data_impressa ),"),
            QStringLiteral("     :data_abate, :id_lote_anterior, :data_congelamento, :sexo, :codigo_sif, :id_local_producao,"),
            QStringLiteral("     :id_linha_producao, :id_ordem_venda, :sequencial_pedido, :id_pallet, :nome_terminal,"),
            QStringLiteral("     :peso_padrao_real, :ID_PROCESSO, :AGRUPARPROCESSO, :UTILIZA_PROCESSO_PRODUCAO, :QTDE_VARA,"),
            QStringLiteral("     :ID_RECIPIENTE_INDUSTRIAL, :TARA_TOTAL_VARA, :PESO_RECIPIENTE, :ID_RECEPCAO_ORIGEM,"),
            QStringLiteral("     :ID_RASTREIO_ORIGEM )")});
        using zdb::DataType;
        bind(ins, QStringLiteral("id_lote_entrada"), DataType::Float, e.idLoteEntradaGerado);
        bind(ins, QStringLiteral("numero_caixa"), DataType::String, Value(e.numeroCaixa));
        bind(ins, QStringLiteral("data_producao"), DataType::DateTime, data(e.dataProducao));
        bind(ins, QStringLiteral("sequencial_produto"), DataType::Float, Value(e.sequencialProduto));
        bind(ins, QStringLiteral("peso"), DataType::Float, Value(e.pesoLiquido));
        bind(ins, QStringLiteral("tipo_movimento"), DataType::Float, Value(e.tipoMovimento));
        bind(ins, QStringLiteral("especie_movimento"), DataType::String, Value(e.especieMovimento));
        bind(ins, QStringLiteral("id_parametro_lote"), DataType::Float, Value(e.idParametroLote));
        bind(ins, QStringLiteral("data_validade"), DataType::DateTime, data(e.dataValidade));
        bind(ins, QStringLiteral("quantidade"), DataType::Integer, Value(e.qtdPC));
        bind(ins, QStringLiteral("tipo_embalagem"), DataType::Float,
             e.tipoEmbalagem.isNull() ? Value() : Value(e.tipoEmbalagem.toDouble()));
        bind(ins, QStringLiteral("tara_total"), DataType::Float, Value(e.tara));
        bind(ins, QStringLiteral("reimpressao"), DataType::Integer, Value(e.reimpressao));
        bind(ins, QStringLiteral("producao"), DataType::Integer, Value(e.producao));
        bind(ins, QStringLiteral("reprocessamento"), DataType::Integer, Value(e.reprocessamento));
        bind(ins, QStringLiteral("tara_embalagem"), DataType::Float, Value(e.taraEmbalagem));
        bind(ins, QStringLiteral("tara_caixa"), DataType::Float, Value(e.taraCaixa));
        bind(ins, QStringLiteral("id_tabela_pcp"), DataType::Float, e.idTabelaPcp);
        bind(ins, QStringLiteral("id_idioma"), DataType::Unknown, e.idIdioma);
        bind(ins, QStringLiteral("id_item_tabela_pcp"), DataType::Float, e.idItemTabelaPcp);
        bind(ins, QStringLiteral("data_impressa"), DataType::DateTime, data(e.dataImpressa));
        bind(ins, QStringLiteral("data_abate"), DataType::DateTime, e.dataAbate);
        bind(ins, QStringLiteral("id_lote_anterior"), DataType::Float, e.idLoteAnteriorRep);
        bind(ins, QStringLiteral("data_congelamento"), DataType::DateTime, e.dataCongelamento);
        bind(ins, QStringLiteral("sexo"), DataType::String, e.sexo);
        bind(ins, QStringLiteral("codigo_sif"), DataType::String, Value(e.codigoSif));
        bind(ins, QStringLiteral("id_local_producao"), DataType::Float, e.idLocalProducao);
        bind(ins, QStringLiteral("id_linha_producao"), DataType::Float, Value(e.idLinhaProducao));
        bind(ins, QStringLiteral("id_ordem_venda"), DataType::Float, e.idOrdemVenda);
        bind(ins, QStringLiteral("sequencial_pedido"), DataType::Float, e.sequencialPedido);
        bind(ins, QStringLiteral("id_pallet"), DataType::Float, e.idPallet);
        bind(ins, QStringLiteral("nome_terminal"), DataType::String, Value(e.nomeTerminal));
        bind(ins, QStringLiteral("peso_padrao_real"), DataType::Float, nuloSeZero(e.pesoPadraoReal));
        bind(ins, QStringLiteral("ID_PROCESSO"), DataType::Float, nuloSeZero(e.idProcesso));
        bind(ins, QStringLiteral("AGRUPARPROCESSO"), DataType::String, Value(e.agruparProcesso));
        bind(ins, QStringLiteral("UTILIZA_PROCESSO_PRODUCAO"), DataType::Float, Value(e.utilizaProcessoProducao ? 1.0 : 0.0));
        bind(ins, QStringLiteral("QTDE_VARA"), DataType::Float, Value(e.qtdeVara));
        bind(ins, QStringLiteral("ID_RECIPIENTE_INDUSTRIAL"), DataType::Float, nuloSeZero(e.idRecipienteIndustrial));
        bind(ins, QStringLiteral("TARA_TOTAL_VARA"), DataType::Float, Value(e.taraTotalVara));
        bind(ins, QStringLiteral("PESO_RECIPIENTE"), DataType::Float, Value(e.pesoRecipiente));
        bind(ins, QStringLiteral("ID_RECEPCAO_ORIGEM"), DataType::Float, nuloSeZeroOuNulo(e.idRecepcaoOrigem));
        bind(ins, QStringLiteral("ID_RASTREIO_ORIGEM"), DataType::Float, nuloSeZeroOuNulo(e.idRastreioOrigem));
        ins.ExecSQL();

        zdb::Connection& conn = db.connection();
        if (e.reprocessamento == 1) {
            // The earlier box is marked reprocessed and its movement booked, together.
            zdb::Transaction t(conn);
            Query c(&db);
            c.SetSQL(QStringList{
                QStringLiteral("select l.id_lote_entrada, l.sequencial_produto,"),
                QStringLiteral("       nvl(l.codigo_almoxarifado, m.codigo_almoxarifado) codigo_almoxarifado, l.numero_caixa,"),
                QStringLiteral("       l.data_producao, l.peso, l.tipo_movimento, l.especie_movimento"),
                QStringLiteral("  from zorva_mat.material m, zorva_ven.produto p, zorva_pcp.lote_entrada l"),
                QStringLiteral(" where l.sequencial_produto = p.sequencial_produto and p.codigo_material = m.codigo_material"),
                QStringLiteral("   and l.id_lote_entrada = :id_lote_entrada")});
            bind(c, QStringLiteral("id_lote_entrada"), DataType::Float, e.idLoteAnteriorRep);
            c.Open();
            if (!c.IsEmpty()) {
                Query up(&db);
                up.SetSQL(QStringLiteral("UPDATE ZORVA_PCP.LOTE_ENTRADA SET REPROCESSAMENTO = 1, CANCELADO = 1 "
                                         "WHERE ID_LOTE_ENTRADA = :id_lote_entrada"));
                bind(up, QStringLiteral("id_lote_entrada"), DataType::Float, e.idLoteAnteriorRep);
                up.ExecSQL();
                const Value id = c.FieldByName(QStringLiteral("id_lote_entrada")).GetValue();
                conn.callRoutine(QStringLiteral("zorva_pcp.pkg_conta_corrente_lote.incluir"),
                                 {id, {}, {}, {}, {}, {}, c.FieldByName(QStringLiteral("sequencial_produto")).GetValue(),
                                  c.FieldByName(QStringLiteral("codigo_almoxarifado")).GetValue(),
                                  c.FieldByName(QStringLiteral("numero_caixa")).GetValue(),
                                  c.FieldByName(QStringLiteral("data_producao")).GetValue(),
                                  c.FieldByName(QStringLiteral("peso")).GetValue(), id,
                                  c.FieldByName(QStringLiteral("tipo_movimento")).GetValue(),
                                  c.FieldByName(QStringLiteral("especie_movimento")).GetValue(), {}, Value(QStringLiteral("S")),
                                  Value(0.0)});
            }
            t.commit();
        }
        if (e.Q_EtiquetaInterna && e.Q_EtiquetaInterna->Active()) {
            for (e.Q_EtiquetaInterna->First(); !e.Q_EtiquetaInterna->Eof(); e.Q_EtiquetaInterna->Next()) {
                Query up(&db);
                up.SetSQL(QStringLiteral("UPDATE ZORVA_PCP.ETIQUETA_INTERNA SET ID_LOTE_ENTRADA = :id_lote_entrada "
                                         "WHERE ID_ETIQUETA_INTERNA = :ID_ETIQUETA_INTERNA"));
                bind(up, QStringLiteral("id_lote_entrada"), DataType::Float, e.idLoteEntradaGerado);
                bind(up, QStringLiteral("ID_ETIQUETA_INTERNA"), DataType::Float,
                     Value(e.Q_EtiquetaInterna->FieldByName(QStringLiteral("ID")).AsFloat()));
                up.ExecSQL();
            }
            e.Q_EtiquetaInterna->Close();
            e.Q_EtiquetaInterna->Open();
        }
        if (e.geraProducaoAutomatica) {
            const double id = ProximoSequencial(QStringLiteral("zorva_pcp.sq_producao_automatica"));
            const QString plc = e.PreEtiquetasLeitura + u'%' + FormatarNumero(QStringLiteral("00"), e.PreEtiquetaQtdePecas) +
                                u'%' + zdb::compat::decimalText(e.pesoLiquido * 1000) + u'g';
            Query pa(&db);
            pa.SetSQL(QStringList{
                QStringLiteral("INSERT INTO zorva_pcp.producao_automatica (id_producao_automatica, id_linha_producao,"),
                QStringLiteral("  id_pre_etiqueta, id_lote_entrada, data_producao, data_criacao, usuario_criacao, string_plc,"),
                QStringLiteral("  mensagem_erro, id_tabela_pcp, origem_automatica)"),
                QStringLiteral("VALUES (:id, :linha, :pre, :lote, trunc(:data), sysdate(), user_name(), :plc, :msg, :op, 0)")});
            bind(pa, QStringLiteral("id"), DataType::Float, Value(id));
            bind(pa, QStringLiteral("linha"), DataType::Float, Value(e.idLinhaProducao));
            bind(pa, QStringLiteral("pre"), DataType::Float, Value(e.PreEtiquetaID));
            bind(pa, QStringLiteral("lote"), DataType::Float, e.idLoteEntradaGerado);
            bind(pa, QStringLiteral("data"), DataType::DateTime, data(e.dataProducao));
            bind(pa, QStringLiteral("plc"), DataType::String, Value(plc));
            bind(pa, QStringLiteral("msg"), DataType::String, Value(QStringLiteral("Gerado Lote Entrada (Saída de Produção)")));
            bind(pa, QStringLiteral("op"), DataType::Float, e.idTabelaPcp);
            pa.ExecSQL();
        }
    } catch (const std::exception& ex) {
        falhaTesteira(run, "05-", ex);
    }
}

void AtualizarLoteAbate(ExecucaoEtiqueta& run) {
    TEtiqueta& e = run.etiqueta;
    if (!run.validouEtq || !e.listaLoteAbate) return;
    auto lista = std::move(e.listaLoteAbate);  // the run owns it from here; later labels find no list
    e.listaLoteAbate.reset();
    zdb::Database& db = run.Banco();
    try {
        for (const TLoteAbate& lote : *lista) {
            const double idNovo = ProximoSequencial(QStringLiteral("ZORVA_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE"));
            zdb::Transaction t(db);
            Query up(&db);
            up.SetSQL(QStringList{QStringLiteral("update zorva_pcp.lote_entrada_lote_abate"),
                                  QStringLiteral("   set quantidade_peca = quantidade_peca + :quantidade_peca"),
                                  QStringLiteral(" where id_lote_entrada = :id_lote_entrada"),
                                  QStringLiteral("   and id_lote_abate = :id_lote_abate")});
            bind(up, QStringLiteral("quantidade_peca"), zdb::DataType::Float, lote.quantidadePeca);
            bind(up, QStringLiteral("id_lote_entrada"), zdb::DataType::Float, e.idLoteEntradaGerado);
            bind(up, QStringLiteral("id_lote_abate"), zdb::DataType::Float, lote.idLoteAbate);
            up.ExecSQL();
            if (up.RowsAffected() == 0) {
                Query ins(&db);
                ins.SetSQL(QStringList{
                    QStringLiteral("insert into zorva_pcp.lote_entrada_lote_abate"),
                    QStringLiteral("  (quantidade_peca, id_lote_entrada_lote_abate, id_lote_entrada, id_lote_abate)"),
                    QStringLiteral("values (:quantidade_peca, :id_lote_entrada_lote_abate, :id_lote_entrada, :id_lote_abate)")});
                bind(ins, QStringLiteral("quantidade_peca"), zdb::DataType::Float, lote.quantidadePeca);
                bind(ins, QStringLiteral("id_lote_entrada_lote_abate"), zdb::DataType::Float, Value(idNovo));
                bind(ins, QStringLiteral("id_lote_entrada"), zdb::DataType::Float, e.idLoteEntradaGerado);
                bind(ins, QStringLiteral("id_lote_abate"), zdb::DataType::Float, lote.idLoteAbate);
                ins.ExecSQL();
            }
            t.commit();
        }
    } catch (const std::exception& ex) {
        falhaTesteira(run, "06-", ex);
    }
}
