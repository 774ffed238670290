// zorva-plantdb preview: a template layout's label for a sample record, drawn as the printer would print it
// and written as a PNG image.

#include "Previa.h"

#include "EtiquetaZPL.h"
#include "PlantDb.h"
#include "PreviaEtiqueta.h"
#include "ValidacaoGs1.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cstdio>

namespace {

// Implements the preview command, which draws one template label layout for a sample box and saves
// it as a PNG. The command line names a database, a layout id and an output file. It reads the
// layout row, picks the ZPL template for the chosen resolution and takes a box record to stand in
// as the sample. It fills the layout's own query parameters from that box, from lookups or from
// --param values, then runs the query. The template is filled from the query's row, checked for
// GS1 bar codes and drawn. It exits with 2 on usage errors, 1 on failures, 3 when the image was
// written but a GS1 code is bad, and 0 otherwise.
int uso() {
    std::fprintf(
        stderr,
        "usage: zorva-plantdb preview (--sqlite DIR | --pg CONNINFO) LAYOUT --out FILE.png\n"
        "                             [--resolution 1|2|3] [--box NUMBER] [--param NAME=VALUE]...\n"
        "  draws the template layout's label for a box (the last one made, or --box) at 203, 300 or\n"
        "  600 dpi (--resolution 1, 2, 3); --param gives a parameter of the layout's query a value.\n");
    return 2;
}

void log(const QString& s) {
    std::fprintf(stderr, "zorva-plantdb: %s\n", qPrintable(s));
}

}  // namespace

int ComandoPreview(const QStringList& args) {
    zdb::ConnectionParams params;
    bool temBanco = false;
    QString layoutTexto, saida, resolucao = QStringLiteral("1"), caixa;
    QHash<QString, QString> dados;
    // An option that needs a value only takes the next argument when there is one, so a trailing
    // "--out" falls through to the usage branch.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool temValor = i + 1 < args.size();
        if (a == u"--sqlite" && temValor) {
            params.backend = zdb::Backend::SQLite;
            params.server = args[++i];
            temBanco = true;
        } else if (a == u"--pg" && temValor) {
            params.backend = zdb::Backend::PostgreSQL;
            params.server = args[++i];
            temBanco = true;
        } else if (a == u"--out" && temValor) {
            saida = args[++i];
        } else if (a == u"--resolution" && temValor) {
            resolucao = args[++i];
        } else if (a == u"--box" && temValor) {
            caixa = args[++i];
        } else if (a == u"--param" && temValor && args[i + 1].contains(u'=')) {
            const QString p = args[++i];
            // The name is the text before the first '=', trimmed and uppercased to match the
            // uppercased parameter names used below. The value is everything after the first '=',
            // so "lote=A=1" stores LOTE -> "A=1". A repeated name keeps the last value.
            dados.insert(p.section(u'=', 0, 0).trimmed().toUpper(), p.section(u'=', 1));
        } else if (layoutTexto.isEmpty() && !a.startsWith(u"--")) {
            layoutTexto = a;
        } else {
            return uso();
        }
    }
    bool ok = false;
    // The layout id is parsed as a number because it is bound as a float; text like "abc" fails
    // the check below.
    const double layout = layoutTexto.toDouble(&ok);
    if (!temBanco || !ok || saida.isEmpty()) return uso();
    // Dpi numbers are accepted as aliases and mapped to the 1–3 codes, which later select the
    // template column.
    if (resolucao == u"203") resolucao = QStringLiteral("1");
    if (resolucao == u"300") resolucao = QStringLiteral("2");
    if (resolucao == u"600") resolucao = QStringLiteral("3");
    if (resolucao != u"1" && resolucao != u"2" && resolucao != u"3") return uso();
    // For SQLite the server is a directory, so a missing one is reported plainly before any
    // connection is tried.
    if (params.backend == zdb::Backend::SQLite && !QFileInfo(params.server).isDir()) {
        log(QStringLiteral("no plant database at %1").arg(params.server));
        return 1;
    }
    try {
        auto conn = plantdb::openForAdmin(params);
        zdb::Database db(QStringLiteral("Previa"));
        db.AttachHandle(conn.get());

        zdb::Query l(&db);
        l.SetSQL(
            QStringLiteral("SELECT sql, layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi, "
                           "COALESCE(novo_layout, 0) AS novo_layout, descricao "
                           "FROM zorva_ven.layout_exp WHERE id_layout_exp = :id"));
        l.ParamByName(QStringLiteral("id")).SetAsFloat(layout);
        l.Open();
        if (l.IsEmpty()) {
            log(QStringLiteral("layout %1 not found").arg(layoutTexto));
            return 1;
        }
        // COALESCE turns a null flag into 0, so only rows whose flag is exactly 1 go on.
        if (l.FieldByName(QStringLiteral("novo_layout")).AsInteger() != 1) {
            log(QStringLiteral("layout %1 is a record-and-field layout; the preview draws template layouts")
                    .arg(layoutTexto));
            return 1;
        }
        // The code is the field index in the SELECT above, where index 0 is sql. Resolution "2"
        // therefore reads layout_etiqueta_300dpi.
        const int coluna = resolucao.toInt();  // 1: 203, 2: 300, 3: 600 dpi
        const QString modelo = l.Fields(coluna).AsString();
        if (modelo.trimmed().isEmpty()) {
            log(QStringLiteral("layout %1 has no ZPL for %2 dpi")
                    .arg(layoutTexto)
                    .arg(PreviaEtiqueta::DpiDaResolucao(resolucao)));
            return 1;
        }

        // The sample record: the box asked for, or the last one made.
        zdb::Query box(&db);
        box.SetSQL(
            caixa.isEmpty()
                ? QStringLiteral("SELECT * FROM zorva_pcp.lote_entrada ORDER BY id_lote_entrada DESC LIMIT 1")
                : QStringLiteral("SELECT * FROM zorva_pcp.lote_entrada WHERE numero_caixa = :n"));
        if (!caixa.isEmpty()) box.ParamByName(QStringLiteral("n")).SetAsString(caixa);
        box.Open();
        // Without --box, an empty table is not an error here; the box lookups below then give
        // nulls.
        if (!caixa.isEmpty() && box.IsEmpty()) {
            log(QStringLiteral("box %1 not found").arg(caixa));
            return 1;
        }
        // Finds a column of the sample box by case-insensitive name. It returns a null value when
        // there is no box row or no such column.
        auto daCaixa = [&](const QString& nome) -> zdb::Value {
            if (box.IsEmpty()) return {};
            for (int c = 0; c < box.FieldCount(); ++c)
                if (box.Fields(c).FieldName().compare(nome, Qt::CaseInsensitive) == 0)
                    return box.Fields(c).GetValue();
            return {};
        };
        // Runs a single-value lookup, binding v as a float to the first parameter if the SQL has
        // one. It returns the first column of the first row, or null when no row comes back.
        auto primeiro = [&](const QString& sql, const zdb::Value& v = {}) -> zdb::Value {
            zdb::Query q(&db);
            q.SetSQL(sql);
            if (q.ParamCount() > 0) {
                q.Params(0).SetDataType(zdb::DataType::Float);
                q.Params(0).SetValue(v);
            }
            q.Open();
            return q.IsEmpty() ? zdb::Value() : q.Fields(0).GetValue();
        };

        zdb::Query consulta(&db);
        consulta.SetSQL(l.FieldByName(QStringLiteral("sql")).AsString());
        // For each parameter, a --param value comes first. Next come the lookups for NUMERO_LOTE
        // and ID_PALLET, then the box column of the same name.
        for (int i = 0; i < consulta.ParamCount(); ++i) {
            zdb::Param& p = consulta.Params(i);
            const QString nome = p.Name().toUpper();
            zdb::Value v;
            if (dados.contains(nome)) {
                v = zdb::Value(dados.value(nome));
            } else if (nome == u"NUMERO_LOTE") {
                v = primeiro(
                    QStringLiteral(
                        "SELECT numero_lote FROM zorva_pcp.parametro_lote WHERE id_parametro_lote = :id"),
                    daCaixa(QStringLiteral("id_parametro_lote")));
            } else if (nome == u"ID_PALLET" && daCaixa(nome).isNull()) {
                v = primeiro(QStringLiteral("SELECT max(id_pallet) FROM zorva_pcp.pallet"));
            } else {
                v = daCaixa(nome);
            }
            // ID_ parameters and NUMERO_LOTE are bound as floats, matching the float binding used
            // for ids elsewhere in this command.
            if (nome.startsWith(u"ID_") || nome == u"NUMERO_LOTE") p.SetDataType(zdb::DataType::Float);
            p.SetValue(v);
        }
        consulta.Open();
        if (consulta.IsEmpty()) {
            log(QStringLiteral(
                "the layout's query found no record for the sample (make a box first, or use --box "
                "or --param)"));
            return 1;
        }
        // The template is filled from the query's current row, then encoded as UTF-8 for both the
        // GS1 check and the drawing.
        const QByteArray zpl = PreencherModeloZpl(modelo, consulta).toUtf8();
        const ErroGs1 erro = VerificarCodigosGs1(zpl);
        // A bad GS1 code only warns; the image is still drawn and saved, and the exit code becomes
        // 3.
        if (!erro.valido())
            log(QStringLiteral("this label would not be printed: bad GS1 bar code, %1")
                    .arg(erro.descricao()));
        PreviaEtiqueta previa(PreviaEtiqueta::DpiDaResolucao(resolucao));
        const QImage img = previa.Desenhar(zpl);
        for (const QString& a : previa.avisos()) log(a);
        // A null image from the drawing is reported the same way as a failed save.
        if (img.isNull() || !img.save(saida, "PNG")) {
            log(QStringLiteral("could not write %1").arg(saida));
            return 1;
        }
        log(QStringLiteral("layout %1 (%2) at %3 dpi, %4 x %5 dots: %6")
                .arg(layoutTexto, l.FieldByName(QStringLiteral("descricao")).AsString())
                .arg(PreviaEtiqueta::DpiDaResolucao(resolucao))
                .arg(img.width())
                .arg(img.height())
                .arg(QDir::toNativeSeparators(saida)));
        return erro.valido() ? 0 : 3;
    } catch (const std::exception& ex) {
        // Any std::exception raised while connecting or querying ends the command with 1 and its
        // text on stderr.
        log(zdb::errorText(ex));
        return 1;
    }
}
