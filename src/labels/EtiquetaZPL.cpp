/*
 * Fills a layout's ZPL template with the rows of its query and sends the labels to the printer
 * port. ImprimirLayoutZPL picks the station's resolution, loads the layout's SQL and its template
 * for that resolution, binds each query parameter from the caller's list, then builds one label
 * per row with PreencherModeloZpl. Every failure is raised as FalhaLayout. PreencherModeloZpl
 * keeps template text and values as separate TrechoZpl pieces, so CodificaValoresZpl encodes the
 * values alone.
 */
#include "EtiquetaZPL.h"

#include "CodificacaoZpl.h"
#include "DataModule.h"
#include "LayoutCampos.h"
#include "SaidaImpressora.h"
#include "Sessao.h"
#include "UltimaEtiqueta.h"
#include "ValidacaoGs1.h"
#include "db/Query.h"
#include "db/SqlText.h"

using zdb::Query;

namespace {

// Maps a parameter's type code to the query's data type; any other code sets ok to false, which
// the caller reports as a faulty parameter.
zdb::DataType tipoDoCodigo(std::uint8_t codigo, bool& ok) {
    ok = true;
    switch (codigo) {
        case ftString:
        case ftMemo:
            return zdb::DataType::String;
        case ftInteger:
            return zdb::DataType::Integer;
        case ftFloat:
            return zdb::DataType::Float;
        case ftDate:
        case ftDateTime:
            return zdb::DataType::DateTime;
        default:
            ok = false;
            return zdb::DataType::Unknown;
    }
}

// The template's own text holds the placeholder exactly as written (letter case included).
bool modeloContem(const std::vector<TrechoZpl>& trechos, const QString& marcador) {
    for (const TrechoZpl& t : trechos)
        if (!t.valor && t.texto.contains(marcador, Qt::CaseSensitive)) return true;
    return false;
}

// Every occurrence of the placeholder in the template's text, in any letter case, becomes the value.
void substitui(std::vector<TrechoZpl>& trechos, const QString& marcador, const QString& valor) {
    std::vector<TrechoZpl> novos;
    for (TrechoZpl& t : trechos) {
        // Value pieces are moved on untouched, so a value that holds a placeholder's text is never
        // replaced by a later column.
        if (t.valor) {
            novos.push_back(std::move(t));
            continue;
        }
        qsizetype de = 0;
        qsizetype i = t.texto.indexOf(marcador, de, Qt::CaseInsensitive);
        while (i >= 0) {
            // Example: "A<<X>>B" becomes "A", the value, "B"; the text pieces may be empty.
            novos.push_back({t.texto.mid(de, i - de), false});
            novos.push_back({valor, true});
            de = i + marcador.size();
            i = t.texto.indexOf(marcador, de, Qt::CaseInsensitive);
        }
        novos.push_back({t.texto.mid(de), false});
    }
    trechos = std::move(novos);
}

}  // namespace

QString PreencherModeloZpl(const QString& modelo, zdb::Query& dados) {
    // Placeholders are looked for in the template's own text only: a value is never read as one.
    std::vector<TrechoZpl> trechos{{modelo, false}};
    for (int c = 0; c < dados.FieldCount(); ++c) {
        const zdb::Field& f = dados.Fields(c);
        const QString n = NomeColunaCanonico(f.FieldName());
        const QString simples = QStringLiteral("<<") + n + QStringLiteral(">>");
        // The exact-case check gates the case-insensitive replacement: a template holding this
        // placeholder only in another letter case is left as written.
        if (modeloContem(trechos, simples)) substitui(trechos, simples, f.AsString());
        const QString unicode = QStringLiteral("<<UNICODE ") + n + QStringLiteral(">>");
        if (modeloContem(trechos, unicode)) substitui(trechos, unicode, HexParaTexto(f.AsString()));
    }
    return CodificaValoresZpl(trechos);
}

bool ImprimirLayoutZPL(const TParametrosEtiquetaList& parametros, const QString& porta,
                       const QString& sqlFixo, const QString& resolucaoIn, double idLayout) {
    zdb::Database& db = ModuleDatabase();
    const QString id = zdb::floatToText(idLayout);

    QString resolucao = resolucaoIn;
    // With no resolution given, it is read from the station's scale parameters; a station without
    // a row uses "1".
    if (resolucao.isEmpty()) {
        Query r(&db);
        r.SetSQL(QStringList{QStringLiteral(" select B.RESOLUCAO_IMPRESSORA_ZEBRA "),
                             QStringLiteral("   from zorva_pcp.parametro_balanca b "),
                             QStringLiteral("  where b.codigo_empresa = :codigo_empresa "),
                             QStringLiteral("    and b.estacao = :estacao ")});
        r.ParamByName(QStringLiteral("codigo_empresa")).SetAsInteger(EmpresaAtual().toInt());
        r.ParamByName(QStringLiteral("estacao")).SetAsString(NomeEstacao());
        r.Open();
        resolucao = r.IsEmpty() ? QStringLiteral("1") : r.Fields(0).AsString();
    }
    // A station that names no resolution prints at 203 dpi, as one without a row does.
    if (resolucao.trimmed().isEmpty()) resolucao = QStringLiteral("1");

    Query layout(&db);
    layout.SetSQL(QStringList{
        QStringLiteral(
            "SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi "),
        QStringLiteral("  FROM ZORVA_VEN.LAYOUT_EXP L "),
        QStringLiteral(" WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP "),
        QStringLiteral("   AND L.NOVO_LAYOUT = 1 ")});
    layout.ParamByName(QStringLiteral("ID_LAYOUT_EXP")).SetAsFloat(idLayout);
    layout.Open();
    // Only a layout marked NOVO_LAYOUT = 1 is found; any other is reported as missing.
    if (layout.IsEmpty())
        throw FalhaLayout(QStringLiteral("Layout Etiqueta (") + id +
                          QStringLiteral(") não localizado. Por favor verifique."));
    const QString sqlLayout = layout.FieldByName(QStringLiteral("SQL")).AsString();
    if (sqlLayout.trimmed().isEmpty())
        throw FalhaLayout(QStringLiteral("O campo Comando SQL do Layout Etiqueta (") + id +
                          QStringLiteral(") está vazio. Por favor verifique."));
    QString modelo;
    QString dpi;
    // "1", "2" and "3" choose the 203, 300 and 600 dpi template; any other value leaves dpi empty
    // and is rejected below.
    if (resolucao == u"1") {
        modelo = layout.FieldByName(QStringLiteral("LAYOUT_ETIQUETA")).AsString();
        dpi = QStringLiteral("203 dpi");
    } else if (resolucao == u"2") {
        modelo = layout.FieldByName(QStringLiteral("LAYOUT_ETIQUETA_300dpi")).AsString();
        dpi = QStringLiteral("300 dpi");
    } else if (resolucao == u"3") {
        modelo = layout.FieldByName(QStringLiteral("LAYOUT_ETIQUETA_600dpi")).AsString();
        dpi = QStringLiteral("600 dpi");
    }
    if (dpi.isEmpty())
        throw FalhaLayout(QStringLiteral("Resolução da Impressora Zebra (") + resolucao +
                          QStringLiteral(") não prevista para o Layout Etiqueta (") + id +
                          QStringLiteral("). Por favor verifique."));
    if (modelo.trimmed().isEmpty())
        throw FalhaLayout(QStringLiteral("O campo Código ZPL ") + dpi +
                          QStringLiteral(" do Layout Etiqueta (") + id +
                          QStringLiteral(") está vazio. Por favor verifique."));

    // A non-empty fixed SQL replaces the layout's own query.
    const QString sqlDados = sqlFixo.isEmpty() ? sqlLayout : sqlFixo;
    Query dados(&db);
    dados.SetSQL(sqlDados);
    // Every parameter is checked to be known before any is bound, so the dereference in the next
    // loop always finds an entry.
    for (int i = 0; i < dados.ParamCount(); ++i) {
        const QString nome = dados.Params(i).Name();
        if (!parametros.GetParam(nome))
            throw FalhaLayout(QStringLiteral("Parâmetro (") + nome +
                              QStringLiteral(") informado no SQL do Layout de Etiqueta (") + id +
                              QStringLiteral(") não previsto na Rotina de Impressão"));
    }
    for (int i = 0; i < dados.ParamCount(); ++i) {
        zdb::Param& p = dados.Params(i);
        const TParametrosEtiqueta& r = *parametros.GetParam(p.Name());
        bool ok = false;
        const zdb::DataType tipo = tipoDoCodigo(r.tipoDados, ok);
        // An unknown type code and a value the parameter rejects both end as the same FalhaLayout,
        // naming the parameter, its value and its type code.
        try {
            if (!ok) throw std::runtime_error("unknown type");
            p.SetDataType(tipo);
            p.SetValue(r.valor);
        } catch (const std::exception&) {
            throw FalhaLayout(QStringLiteral("Atenção Problemas no parâmetro ") + p.Name() +
                              QStringLiteral(" com valor ") + r.valor.toString() +
                              QStringLiteral(" e tipo de dados ") + QString::number(r.tipoDados));
        }
    }
    dados.Open();
    // A label whose data the layout cannot find is not printed: that is a failure, never a success.
    if (dados.IsEmpty())
        throw FalhaLayout(QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (") +
                          zdb::floatToText(idLayout) + QStringLiteral(") !"));
    // Every label of the layout is made and its bar codes checked before the first one goes out.
    QStringList etiquetas;
    for (; !dados.Eof(); dados.Next()) {
        // One label per data row; a failed bar-code check throws here, before anything is sent.
        etiquetas << PreencherModeloZpl(modelo, dados);
        ExigirCodigosGs1(etiquetas.last().toUtf8());
    }
    for (const QString& etiqueta : etiquetas) {
        EnviarParaPorta(etiqueta, porta);
        // The stored resolution mirrors the template choice: "3" is 600 dpi, "2" is 300, any other
        // 203.
        GuardarUltimaEtiqueta(etiqueta.toUtf8(), resolucao == u"3" ? 600 : resolucao == u"2" ? 300 : 203);
        MarcaUsoLayout(QStringLiteral("Data_Base"), idLayout);
    }
    // Every failure throws, so the return value is always true.
    return true;
}
