/*
 * Renders the current label of an ExecucaoEtiqueta run and hands it to the printer output.
 * ImprimirLayout reads the layout row first. A layout flagged NOVO_LAYOUT goes to formaModelo,
 * which builds a named parameter list from the label and passes it to ImprimirLayoutZPL. Any other
 * layout uses the record-and-field form: the data SQL is bound from the label, and each field row
 * adds a column expression. The wrapped final SQL is then run, and its columns are joined into
 * printer text. That text is either sent straight to the port or written to an exclusive print
 * file, which is sent only after the layout's use and the slaughter record are stored. Every
 * failure path cancels the pending box with a coded reason, shows a message and leaves
 * run.etiquetaImpressa false.
 */
#include "Renderizador.h"

#include "ArquivosPrivados.h"
#include "CodificacaoZpl.h"
#include "EtiquetaZPL.h"
#include "LayoutCampos.h"
#include "ParametrosEtiqueta.h"
#include "SaidaImpressora.h"
#include "Sessao.h"
#include "UltimaEtiqueta.h"
#include "ValidacaoGs1.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/SqlText.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cmath>

using zdb::Query;
using zdb::Value;

namespace {

// Thrown only inside ImprimirLayout's try block, where the std::exception handler turns it into
// the "03-" cancellation with the layout's id and description.
class FalhaRender final : public std::runtime_error {
public:
    explicit FalhaRender(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

// Leading and trailing spaces and control characters go.
QString aparar(const QString& s) {
    // Compares code units against 32, so space, tab, CR, LF and every other code point up to 32
    // are cut at both ends, while inner characters stay; for example "  ^XA^FS\r" becomes
    // "^XA^FS".
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}

// The part of a file name that comes from the box number keeps only safe characters.
QString nomeSeguro(const QString& s) {
    // Keeps the length: each character maps to itself or to '_', and non-ASCII letters and digits
    // also become '_'; for example "12/Á" becomes "12__". Different box numbers can therefore give
    // the same name, and the exclusive-creation loop in ImprimirLayout copes with that.
    QString out;
    for (QChar c : s)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'_' ? c : QChar(u'_');
    return out;
}

// The company of the label's production line wins; when there is no line (id 0) or the lookup
// yields null, the label's own codigoEmpresa is used.
Value empresaDaLinha(const TEtiqueta& e) {
    Value v;
    if (e.idLinhaProducao != 0)
        v = BuscaValor(QStringLiteral("ZORVA_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                       QStringLiteral("ID_LINHA_PRODUCAO"), QString(), Value(e.idLinhaProducao));
    return v.isNull() ? e.codigoEmpresa : v;
}

// Both the column and the station name are uppercased, so the scale parameter row matches whatever
// case the station was stored in.
Value maquina() {
    return BuscaValor(QStringLiteral("ZORVA_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"),
                      QStringLiteral("upper(ESTACAO)"), QString(), Value(NomeEstacao().toUpper()));
}

// An invalid QDateTime becomes a null Value, so the bind is sent as SQL null rather than as an
// invalid date.
Value data(const QDateTime& dt) {
    return dt.isValid() ? Value(dt) : Value();
}

// The record-and-field form's binds: (name, type, value), bound when the SQL has the name.
struct Vinculo {
    const char* nome;
    zdb::DataType tipo;
    // Called only when the query has the bind (see vincula), so lookups such as maquina() or
    // empresaDaLinha() run only for binds the SQL uses.
    std::function<Value()> valor;
};

// The lambdas capture e by reference, so the returned list must be used while e lives; vincula
// consumes it at once. Unlike montaParametros, this list has no DATA, RASTREABILIDADE or PCP table
// binds, and EMPRESA always takes the line's company.
std::vector<Vinculo> vinculosRegistro(const TEtiqueta& e) {
    using zdb::DataType;
    return {
        {"ID_LOTE_ENTRADA", DataType::Float, [&] { return e.idLoteEntrada; }},
        {"NUMERO_CAIXA", DataType::String, [&] { return Value(e.numeroCaixa); }},
        {"ID_IDIOMA", DataType::Float, [&] { return e.idIdioma; }},
        {"MAQUINA", DataType::String, [&] { return Value(maquina().toString()); }},
        {"DATA_IMPRESSA", DataType::DateTime, [&] { return data(e.dataImpressa); }},
        {"DATA_PRODUCAO", DataType::DateTime, [&] { return data(e.dataProducao); }},
        {"PESO", DataType::Float, [&] { return Value(e.pesoLiquido); }},
        {"NUMERO_LOTE", DataType::Float, [&] { return Value(e.numeroLote); }},
        {"DATA_VALIDADE", DataType::DateTime, [&] { return data(e.dataValidade); }},
        {"QUANTIDADE", DataType::Float, [&] { return Value(static_cast<double>(e.qtdPC)); }},
        {"CODIGO_PRODUTO", DataType::String, [&] { return Value(e.codigoProduto); }},
        {"TARA_CAIXA", DataType::Float, [&] { return Value(e.taraCaixa); }},
        {"TARA_EMBALAGEM", DataType::Float, [&] { return Value(e.taraEmbalagem); }},
        {"PESO_BRUTO", DataType::Float, [&] { return Value(e.pesoBruto); }},
        {"PESO_LIQUIDO", DataType::Float, [&] { return Value(e.pesoLiquido); }},
        {"SEQUENCIAL_PRODUTO", DataType::Float, [&] { return Value(e.sequencialProduto); }},
        {"CODIGO_EMPRESA", DataType::Float, [&] { return empresaDaLinha(e); }},
        {"EMPRESA", DataType::Float, [&] { return empresaDaLinha(e); }},
        {"CLIENTE", DataType::Float, [&] { return e.codigoCliente; }},
        {"CODIGO_FABRICA", DataType::String, [&] { return Value(e.codigoFabricaCodBar); }},
        {"PRODUTO_SIMILAR", DataType::String,
         [&] {
             return e.codigoProdutoSimilar.isNull() ? Value() : Value(e.codigoProdutoSimilar.toString());
         }},
        {"SEQUENCIAL_PRODUTO_SIMILAR", DataType::Float, [&] { return e.sequencialProdutoSimilar; }},
        {"ID_CARCACA_PESAGEM", DataType::Float, [&] { return e.idCarcacaPesagem; }},
        {"CRACHA", DataType::String, [&] { return Value(e.cracha); }},
        {"DATA_ABATE", DataType::DateTime, [&] { return e.dataAbate; }},
        {"EMPRESA_CONECTADA", DataType::Float,
         [] { return Value(static_cast<double>(EmpresaAtual().toInt())); }},
        {"ID_PALLET", DataType::Float, [&] { return e.idPallet; }},
        {"ID_GANCHEIRA", DataType::Float, [&] { return e.idGancheira; }},
        {"BANDA", DataType::Integer, [&] { return Value(e.banda); }},
    };
}

// Each bind gets its data type before its value; names the SQL does not use are skipped with no
// error, so a layout may use any subset.
void vincula(Query& q, const TEtiqueta& e) {
    for (const Vinculo& v : vinculosRegistro(e)) {
        zdb::Param* p = q.FindParam(QString::fromLatin1(v.nome));
        if (!p) continue;
        p->SetDataType(v.tipo);
        p->SetValue(v.valor());
    }
}

void montaParametros(ExecucaoEtiqueta& run, Query& layout, TParametrosEtiquetaList& lista) {
    const TEtiqueta& e = run.etiqueta;
    // Names are uppercased so that a bind written in lower case in the layout SQL still matches
    // the upper-case names used below.
    QStringList nomes = zdb::bindNames(layout.FieldByName(QStringLiteral("SQL")).AsString());
    for (QString& n : nomes) n = n.toUpper();
    // The value lambda runs only for a matched name, and the list keeps the order of the add calls
    // below.
    auto add = [&](const char* nome, std::uint8_t tipo, const std::function<Value()>& valor) {
        if (nomes.contains(QString::fromLatin1(nome))) lista.Add(QString::fromLatin1(nome), valor(), tipo);
    };
    add("ID_LOTE_ENTRADA", ftFloat, [&] { return e.idLoteEntrada; });
    add("NUMERO_CAIXA", ftString, [&] { return Value(e.numeroCaixa); });
    add("ID_IDIOMA", ftFloat, [&] { return e.idIdioma; });
    add("MAQUINA", ftString, [&] { return maquina(); });
    add("DATA_IMPRESSA", ftDateTime, [&] { return data(e.dataImpressa); });
    add("DATA_PRODUCAO", ftDateTime, [&] { return data(e.dataProducao); });
    add("DATA", ftDateTime, [&] { return data(e.dataProducao); });
    add("PESO", ftFloat, [&] { return Value(e.pesoLiquido); });
    add("NUMERO_LOTE", ftFloat, [&] { return Value(e.numeroLote); });
    add("DATA_VALIDADE", ftDateTime, [&] { return data(e.dataValidade); });
    add("QUANTIDADE", ftFloat, [&] { return Value(static_cast<qint64>(e.qtdPC)); });
    add("CODIGO_PRODUTO", ftString, [&] { return Value(e.codigoProduto); });
    add("TARA_CAIXA", ftFloat, [&] { return Value(e.taraCaixa); });
    add("TARA_EMBALAGEM", ftFloat, [&] { return Value(e.taraEmbalagem); });
    add("PESO_BRUTO", ftFloat, [&] { return Value(e.pesoBruto); });
    add("PESO_LIQUIDO", ftFloat, [&] { return Value(e.pesoLiquido); });
    add("SEQUENCIAL_PRODUTO", ftFloat, [&] { return Value(e.sequencialProduto); });
    add("CODIGO_EMPRESA", ftFloat,
        [&] { return e.idLinhaProducao != 0 ? empresaDaLinha(e) : e.codigoEmpresa; });
    // For an internal label EMPRESA is left out here, because the block below binds it as a string
    // holding the product code instead.
    if (!e.etiquetaInterna)
        add("EMPRESA", ftFloat, [&] { return e.idLinhaProducao != 0 ? empresaDaLinha(e) : e.codigoEmpresa; });
    add("CLIENTE", ftFloat, [&] { return e.codigoCliente; });
    add("CODIGO_FABRICA", ftString, [&] { return Value(e.codigoFabricaCodBar); });
    add("PRODUTO_SIMILAR", ftString, [&] { return e.codigoProdutoSimilar; });
    add("SEQUENCIAL_PRODUTO_SIMILAR", ftFloat, [&] { return e.sequencialProdutoSimilar; });
    add("ID_CARCACA_PESAGEM", ftFloat, [&] { return e.idCarcacaPesagem; });
    add("CRACHA", ftString, [&] { return Value(e.cracha); });
    add("DATA_ABATE", ftDateTime, [&] { return e.dataAbate; });
    add("EMPRESA_CONECTADA", ftFloat, [] { return Value(static_cast<double>(EmpresaAtual().toInt())); });
    add("ID_PALLET", ftFloat, [&] { return e.idPallet; });
    add("ID_GANCHEIRA", ftFloat, [&] { return e.idGancheira; });
    add("BANDA", ftInteger, [&] { return Value(e.banda); });
    add("RASTREABILIDADE", ftString, [&] { return Value(e.rastreabilidade); });
    add("ID_TABELA_PCP", ftFloat, [&] { return e.idTabelaPcp; });
    add("ID_ITEM_TABELA_PCP", ftFloat, [&] { return e.idItemTabelaPcp; });
    // Internal labels: REPRESENTANTE and QUANTIDADE_ETIQUETAS both carry the run's count of
    // internal labels.
    if (e.etiquetaInterna) {
        add("REPRESENTANTE", ftInteger, [&] { return Value(run.quantidadeEtiquetasInternas); });
        add("QUANTIDADE_ETIQUETAS", ftInteger, [&] { return Value(run.quantidadeEtiquetasInternas); });
        add("EMPRESA", ftString, [&] { return Value(e.codigoProduto); });
        add("CODIGO_BARRA", ftString, [&] { return Value(e.codigoBarrasEtiquetaInterna); });
    }
    // Extra parameters are appended whatever the SQL's bind names are, all as strings, after the
    // fixed ones; an absent or closed query adds nothing.
    if (e.Q_ParametrosAdicionais && e.Q_ParametrosAdicionais->Active()) {
        for (e.Q_ParametrosAdicionais->First(); !e.Q_ParametrosAdicionais->Eof();
             e.Q_ParametrosAdicionais->Next())
            lista.Add(e.Q_ParametrosAdicionais->FieldByName(QStringLiteral("parametro")).AsString(),
                      Value(e.Q_ParametrosAdicionais->FieldByName(QStringLiteral("valor")).AsString()),
                      ftString);
    }
}

// Returns the print result and also stores it in run.etiquetaImpressa. The specific handlers come
// first so they are matched before the std::exception handler; each cancels the pending box with
// its own coded reason and shows the message with font size 20 and the error sound.
bool formaModelo(ExecucaoEtiqueta& run, Query& layout, double numero) {
    // The parameters are part of the render: an error building them fails this label, as the engine's would.
    const TEtiqueta& e = run.etiqueta;
    TParametrosEtiquetaList lista;
    bool resultado = false;
    try {
        montaParametros(run, layout, lista);
        // A false return with no exception means the engine did not print: the box is cancelled
        // here with the "04-" reason.
        resultado = ImprimirLayoutZPL(lista, e.portaImpressora, e.sqlFixaImpressao, QString(), numero);
        // A box whose label did not go out does not stay.
        if (!resultado) run.CancelarCaixaPendente(QStringLiteral("04-Falha na impressão"));
    } catch (const FalhaCodigoGs1& ex) {
        run.CancelarCaixaPendente(ex.motivo());
        run.MostrarMensagem(ex.mensagem(zdb::floatToText(numero)), 20, true);
        resultado = false;
    } catch (const FalhaImpressao& ex) {
        run.CancelarCaixaPendente(QStringLiteral("04-Falha na impressão"));
        run.MostrarMensagem(zdb::errorText(ex), 20, true);
        resultado = false;
    } catch (const std::exception& ex) {
        const QString msg = zdb::errorText(ex);
        run.CancelarCaixaPendente(QStringLiteral("03-") + msg);
        run.MostrarMensagem(msg, 20, true);
        resultado = false;
    }
    run.etiquetaImpressa = resultado;
    return resultado;
}

}  // namespace

// An empty result means the folder is not available; ImprimirLayout then fails the label through
// FalhaRender with the temp path in the message.
QString PastaArquivosImpressao() {
    return ArquivosPrivados::Pasta(QStringLiteral("ZORVA"));
}

// Only the secondary id is truncated, so a secondary of 0.5 becomes 0 and the call returns true
// without touching the database. FimDaExecucao is the only exception that leaves this function;
// every other failure returns false after cancelling the box. The clean-up block runs even after a
// render failure, and the file is sent only after it, so a failed record keeps the label from
// going out.
bool ImprimirLayout(ExecucaoEtiqueta& run, bool secundario) {
    TEtiqueta& e = run.etiqueta;
    zdb::Database& db = run.Banco();
    const double secundaria = std::trunc(e.idLayoutImpressaoSecundaria);
    if (secundario && secundaria <= 0) return true;
    const double numero = secundario ? secundaria : e.idLayoutImpressao;
    const QString numeroTexto = zdb::floatToText(numero);

    Query layout(&db);
    layout.SetSQL(QStringLiteral(
        "SELECT /*PRG #8214*/ L.ID_LAYOUT_EXP,        L.DESCRICAO,        L.PREFIXO,        L.EXTENSAO,      "
        "  L.TIPO,"
        "        L.ID_IDIOMA,        L.SQL,        L.ATIVO,        NVL(L.NOVO_LAYOUT, 0) NOVO_LAYOUT"
        "  FROM ZORVA_VEN.LAYOUT_EXP L  WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT "));
    layout.ParamByName(QStringLiteral("ID_LAYOUT")).SetAsFloat(numero);
    layout.Open();
    if (layout.IsEmpty()) {
        // The run ends; the box recorded for this label is cancelled, never left without its label.
        const QString msg = QStringLiteral("Verifique a existência do Layout Informado(") + numeroTexto +
                            QStringLiteral(")!");
        run.CancelarCaixaPendente(QStringLiteral("07-") + msg);
        run.MostrarMensagem(msg, 20, true);
        throw FimDaExecucao();
    }
    // NVL maps a null flag to 0, so only an explicit 1 takes the parameter-list engine; everything
    // else uses record-and-field.
    if (layout.FieldByName(QStringLiteral("NOVO_LAYOUT")).AsInteger() == 1)
        return formaModelo(run, layout, numero);

    // resultado is what the caller gets; arquivoCompleto becomes true only after the whole file is
    // written and closed, and it alone decides whether step 17 sends the file.
    bool resultado = false;
    bool arquivoCompleto = false;
    QByteArray enviada;  // the label's printer text, kept as the last label once it went out
    QString arquivo;  // the print file, once this call has created it
    QFile saida;
    // The print file never outlives the call, whatever happens.
    const auto removeArquivo = qScopeGuard([&] {
        saida.close();
        if (!arquivo.isEmpty()) QFile::remove(arquivo);
    });
    // MontarColunaCampo may set this flag for Unicode layouts; it is cleared before and after the
    // render so one label's mode never carries into the next.
    run.Impressaodll = false;
    try {
        // 4. The print file: a new file of this call in the user's private folder, never one that was there.
        const QString pasta = PastaArquivosImpressao();
        if (pasta.isEmpty())
            throw FalhaRender(QStringLiteral("Não foi possível criar a pasta dos arquivos de impressão em ") +
                              QDir::tempPath());
        const QString base = QDir(pasta).filePath(QStringLiteral("etiqueta_") + nomeSeguro(e.numeroCaixa));
        QString nome = base;
        // The first attempt uses the bare base name; on EEXIST the next one adds a timestamp, e.g.
        // "etiqueta_12_A" then "etiqueta_12_A" plus the current "ddMMyy_HH_mm_ss". Names repeat
        // within the same second, so the loop gives up after the 12th failed attempt; any error
        // other than EEXIST fails at once.
        for (int tentativa = 0;; ++tentativa) {
            const int fd = ArquivosPrivados::CriaExclusivo(nome);
            if (fd >= 0) {
                arquivo = nome;
                // With AutoCloseHandle the QFile owns the descriptor and closes it on close(), so
                // the scope guard's close releases it.
                saida.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
                break;
            }
            if (errno != EEXIST)
                throw FalhaRender(QStringLiteral("Não foi possível criar o arquivo de impressão ") + nome);
            if (tentativa >= 11) throw FalhaRender(QStringLiteral("Arquivo de impressão já existe: ") + base);
            nome = base + Relogio::Agora().toString(QStringLiteral("ddMMyy_HH_mm_ss"));
        }
        // 5. An inactive layout.
        if (layout.FieldByName(QStringLiteral("ATIVO")).AsInteger() == 0 &&
            !layout.FieldByName(QStringLiteral("ATIVO")).IsNull()) {
            run.MostrarMensagem(QStringLiteral("O Layout Informado(") + numeroTexto +
                                    QStringLiteral(") encontra-se inativo! Por favor, verifique!"),
                                20, true);
            throw FalhaRender(QStringLiteral("Operation aborted"));
        }
        // 6. The data query, opened for its column types.
        const QString sqlDados = e.sqlFixaImpressao.trimmed().isEmpty()
                                     ? layout.FieldByName(QStringLiteral("SQL")).AsString()
                                     : e.sqlFixaImpressao.trimmed();
        Query dados(&db);
        dados.SetSQL(sqlDados);
        vincula(dados, e);
        dados.Open();
        // 7. One column expression per field.
        Query campos(&db);
        campos.SetSQL(QStringLiteral(
            "SELECT /*PRG #8214*/ r.ordem ordem_registro       , l.ID_LAYOUT_EXP_CAMPO       , "
            "l.ID_LAYOUT_EXP_REGISTRO"
            "       , l.ORDEM       , l.TIPO       , l.FORMATO       , l.TAMANHO       , l.CONTEUDO       , "
            "l.NOME"
            "       , l.ELIMINA_ESPACO_VAZIO       , r.FIXO    FROM ZORVA_VEN.LAYOUT_EXP_CAMPO l,"
            "         zorva_ven.layout_exp_registro r   WHERE l.id_layout_exp_registro = "
            "r.id_layout_exp_registro"
            "     AND r.id_layout_exp = :id_layout_exp   ORDER BY r.ordem, l.ordem"));
        campos.ParamByName(QStringLiteral("id_layout_exp"))
            .SetAsFloat(layout.FieldByName(QStringLiteral("ID_LAYOUT_EXP")).AsFloat());
        campos.Open();
        QString selectList;
        // For each column of the final SQL: a value (a variable field) or the layout's own text (a constant).
        std::vector<bool> colunaValor;
        // A field whose expression adds nothing to selectList gets no entry in colunaValor, so
        // entry c always describes column c of the final query; TIPO "V" or "U" marks a value
        // column.
        for (; !campos.Eof(); campos.Next()) {
            const qsizetype antes = selectList.size();
            MontarColunaCampo(campos, dados, selectList, run.Impressaodll);
            if (selectList.size() == antes) continue;
            const QString tipo = campos.FieldByName(QStringLiteral("TIPO")).AsString();
            colunaValor.push_back(tipo == u"V" || tipo == u"U");
        }
        // With no columns the fallback SELECT NULL AS LINHA still yields one column, counted here
        // as a value so the column-count check below agrees.
        if (colunaValor.empty()) colunaValor.push_back(true);
        // 8-9. The final SQL over the data SQL, with the same binds.
        const QString finalSql =
            selectList.isEmpty()
                ? QStringLiteral("SELECT NULL AS LINHA FROM (") + sqlDados + QStringLiteral(") zorva_dados")
                : selectList + QStringLiteral("   FROM (") + sqlDados + QStringLiteral(") zorva_dados");
        Query final(&db);
        final.SetSQL(finalSql);
        // The final query gets the data query's binds by name, with type and value copied, so
        // lookups such as maquina() are not run again.
        for (int i = 0; i < dados.ParamCount(); ++i) {
            zdb::Param& de = dados.Params(i);
            if (zdb::Param* para = final.FindParam(de.Name())) {
                para->SetDataType(de.GetDataType());
                para->SetValue(de.GetValue());
            }
        }
        final.Open();
        // The message lists every bind as "name = value" separated by CR and ends with the count;
        // the box is cancelled with the "02-" reason.
        if (final.IsEmpty()) {
            // 10. Nothing to print.
            QString texto = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (") +
                            numeroTexto + QStringLiteral(") ! Parametros: ");
            for (int i = 0; i < final.ParamCount(); ++i)
                texto += final.Params(i).Name() + QStringLiteral(" = ") +
                         final.Params(i).GetValue().toString() + u'\r';
            texto += QStringLiteral("Total parametros: ") + QString::number(final.ParamCount());
            run.CancelarCaixaPendente(QStringLiteral("02-") + texto);
            run.MostrarMensagem(texto, 20, true);
            resultado = false;
        } else {
            // 11-13. The lines of the label: the columns of one record make one line. The values are
            // encoded over the whole text, whose commands may span lines.
            if (final.FieldCount() != static_cast<int>(colunaValor.size()))
                throw FalhaRender(QStringLiteral("Colunas do layout não conferem: %1 de %2")
                                      .arg(final.FieldCount())
                                      .arg(colunaValor.size()));
            std::vector<TrechoZpl> trechos;
            std::vector<int> linhaDoTrecho;
            int linha = -1;
            for (; !final.Eof(); final.Next()) {
                ++linha;
                QString chaveAtual = final.Fields(0).FieldName().section(u'_', 0, 0);
                for (int c = 0; c < final.FieldCount(); ++c) {
                    const zdb::Field& f = final.Fields(c);
                    const QString chave = f.FieldName().section(u'_', 0, 0);
                    // Only in Unicode printing are columns whose name contains UNICODE decoded
                    // from hex; otherwise their text is taken as it is.
                    const bool unicode = run.Impressaodll && f.FieldName().contains(QStringLiteral("UNICODE"),
                                                                                    Qt::CaseInsensitive);
                    if (!run.Impressaodll && chave.compare(chaveAtual, Qt::CaseInsensitive) != 0) ++linha;
                    trechos.push_back({unicode ? HexParaTexto(f.AsString()) : f.AsString(), colunaValor[c]});
                    linhaDoTrecho.push_back(linha);
                    chaveAtual = chave;
                }
            }
            const QString texto = CodificaValoresZpl(trechos);
            QStringList linhas;
            if (!run.Impressaodll) {
                // One slot per line counted above; the pieces of each line are joined in column
                // order, trimmed with aparar and ended with CRLF.
                std::vector<QString> atual(static_cast<size_t>(linha + 1));
                for (size_t i = 0; i < trechos.size(); ++i) atual[linhaDoTrecho[i]] += trechos[i].texto;
                for (const QString& l : atual) linhas << aparar(l);
            }
            QByteArray bytes;
            for (const QString& l : linhas) bytes += l.toUtf8() + "\r\n";
            // A label with a bad GS1 bar code is not printed.
            enviada = run.Impressaodll ? texto.toUtf8() : bytes;
            ExigirCodigosGs1(enviada);
            // Unicode labels go straight to the port and the file stays empty; arquivoCompleto
            // stays false, so step 17 does not send them again. A send failure is handled here, so
            // the clean-up still runs.
            if (run.Impressaodll) {
                try {
                    EnviarParaPorta(texto, e.portaImpressora);
                    GuardarUltimaEtiqueta(enviada, 203);
                    resultado = true;
                } catch (const std::exception& ex) {
                    resultado = false;
                    run.CancelarCaixaPendente(QStringLiteral("04-Falha na impressão"));
                    run.MostrarMensagem(zdb::errorText(ex), 20, true);
                }
            } else {
                // A short write or a failed flush fails the label; closing before step 17 lets the
                // sender read a complete file.
                if (saida.write(bytes) != bytes.size() || !saida.flush())
                    throw FalhaRender(QStringLiteral("Não foi possível gravar o arquivo de impressão ") +
                                      arquivo);
                saida.close();
                arquivoCompleto = true;
                resultado = true;
            }
        }
    } catch (const FimDaExecucao&) {
        // Any FimDaExecucao raised inside the try leaves untouched, ahead of the other handlers.
        throw;
    } catch (const FalhaCodigoGs1& ex) {
        run.CancelarCaixaPendente(ex.motivo());
        run.MostrarMensagem(ex.mensagem(numeroTexto), 20, true);
        resultado = false;
        arquivoCompleto = false;
    } catch (const std::exception& ex) {
        // 18. Render failure.
        QString msg = QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !") + u'\r' +
                      layout.FieldByName(QStringLiteral("ID_LAYOUT_EXP")).AsString() + QStringLiteral(" - ") +
                      layout.FieldByName(QStringLiteral("DESCRICAO")).AsString() + QStringLiteral("!") +
                      QStringLiteral("\r\r") + zdb::errorText(ex);
        run.CancelarCaixaPendente(QStringLiteral("03-") + msg);
        // Render failures use font size 9 with the error sound, unlike the size 20 used for most
        // other failures here.
        run.MostrarMensagem(msg, 9, true);
        resultado = false;
        arquivoCompleto = false;
    }
    // 15-16. Clean-up, the layout's use, the slaughter record. Failing to record them fails the label: it
    // is not sent, and its box is cancelled.
    try {
        // Runs whether or not the render succeeded; layout 0 is never marked, and the slaughter
        // record is updated only when the flag is set and a non-blank badge exists.
        if (numero != 0) MarcaUsoLayout(run.dataBaseNameThread, numero);
        if (e.setaImpressaoClassificacaoFinalRastreabilidade && !e.cracha.trimmed().isEmpty())
            run.AtualizarRegistroAbate();
    } catch (const std::exception& ex) {
        const QString msg =
            QStringLiteral("Problemas ao registrar a impressão da etiqueta! \r") + zdb::errorText(ex);
        // A Unicode label has already gone out: its box stays.
        if (!(run.Impressaodll && resultado)) {
            run.CancelarCaixaPendente(QStringLiteral("08-") + msg);
            resultado = false;
            arquivoCompleto = false;
        }
        run.MostrarMensagem(msg, 12, true);
    }
    // 17. Send the file.
    if (arquivoCompleto) {
        // The two senders report failure differently: the spooler path by a nonzero code, the port
        // path by returning true.
        const bool falhou = e.usaSpoolImpressora ? EnviarArquivoSpooler(arquivo, QString(), run) != 0
                                                 : EnviarArquivoPorta(arquivo, e.portaImpressora, run);
        if (falhou) {
            resultado = false;
            run.CancelarCaixaPendente(QStringLiteral("04-Falha na impressão"));
        } else {
            // Record-and-field layouts are the same text at any resolution.
            GuardarUltimaEtiqueta(enviada, 203);
        }
    }
    // Cleared again so the next label starts in file mode; etiquetaImpressa mirrors the returned
    // result on every path that returns.
    run.Impressaodll = false;
    run.etiquetaImpressa = resultado;
    return resultado;
}
