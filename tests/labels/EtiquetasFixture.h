/*
 * Sets up label-engine tests on a loaded module. SetUp runs the base setup first, then selects
 * company 1 and the station number format, moves the working directory into a temporary folder,
 * and points the file-printer and LPT9 settings at it. TearDown undoes these in reverse before the
 * base teardown. The layout builders insert layout rows through the owner connection, and caixa
 * returns a box with fixed values that tests then adjust. imprime writes the box row before
 * rendering, and comparaComGolden either checks output against a golden file or rewrites it.
 */
#pragma once

// Shared by the label engine's tests: the module loaded on the test's connection, a folder for file printers,
// a run that records what it showed and why it cancelled, and builders of boxes and layouts.

#include "ModuleFixture.h"

#include "DataModule.h"
#include "EtiquetaZPL.h"
#include "Formato.h"
#include "ExecucaoEtiqueta.h"
#include "LoteEntrada.h"
#include "Module.h"
#include "Renderizador.h"
#include "Sessao.h"
#include "db/Query.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using zdb::Query;
using zdb::Value;

namespace {

// One message the run showed: its text, the requested font size, and whether the error sound was
// asked for.
struct Mostrada {
    QString texto;
    int fonte;
    bool som;
};

// A label run driven directly: it keeps what it showed and the reasons it cancelled with.
class RunDeTeste final : public ExecucaoEtiqueta {
public:
    using ExecucaoEtiqueta::ExecucaoEtiqueta;
    std::vector<Mostrada> mensagens;
    QStringList cancelamentos;
    // Only records the message. The base method is not called, so the test can read every message
    // afterwards in order.
    void MostrarMensagem(const QString& texto, int tamanhoFonte, bool somErro) override {
        mensagens.push_back({texto, tamanhoFonte, somErro});
    }
    // Records the reason and then calls the base method, so the cancellation still takes effect as
    // in a real run.
    void CancelarEtiqueta(const QString& motivo) override {
        cancelamentos << motivo;
        ExecucaoEtiqueta::CancelarEtiqueta(motivo);
    }
};

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray lerArquivo(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// GOLDEN_DIR must be a string literal, because it is joined to "/" at compile time.
QString golden(const QString& nome) { return QStringLiteral(GOLDEN_DIR "/") + nome; }

}  // namespace

class EtiquetasFixture : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        // If the base setup skipped or failed, nothing below runs. anterior_ then stays empty,
        // which is what TearDown checks.
        if (IsSkipped() || HasFatalFailure()) return;
        DataModule_Library->SetEmpresa(1);
        // Labels are made while the station screen is open, with its number format.
        FormatoNumerico::Define(FormatoNumerico::kEstacao);
        // The old working directory is kept so TearDown can restore it. From here on, relative
        // printer paths resolve inside the temporary folder.
        anterior_ = QDir::currentPath();
        QDir::setCurrent(pasta_.path());
        // The test's folder is the installation's folder of file printers: its files are the printers.
        qputenv("ZORVA_PRINTER_FILE_FOLDER", QFile::encodeName(pasta_.path()));
        // LPT9 is a printer device that is not there.
        qputenv("ZORVA_DEVICES_LPT9", QFile::encodeName(pasta_.filePath(QStringLiteral("nao/existe/lpt"))));
    }
    void TearDown() override {
        qunsetenv("ZORVA_PRINTER_FILE_FOLDER");
        qunsetenv("ZORVA_DEVICES_LPT9");
        FormatoNumerico::Define(FormatoNumerico::kRegional);
        // The directory is restored only if SetUp got as far as saving it.
        if (!anterior_.isEmpty()) QDir::setCurrent(anterior_);
        ModuleFixture::TearDown();
    }

    // By default the printer is the file saida.prn inside the temporary folder.
    QString porta(const QString& nome = QStringLiteral("saida.prn")) const { return pasta_.filePath(nome); }

    // A box of product 1 (template layout) or 3 (record-and-field layout), as the weighing screen fills it.
    TEtiqueta caixa(int sequencial, double layout) const {
        // Net weight 20.5 is gross 21.3 minus tare 0.8. Product 1 gets code 1001 and any other
        // product 2001. The box is produced on 2026-12-15 at 14:30, expires on 2027-03-15 and has
        // number 000000123.
        TEtiqueta e;
        e.sequencialProduto = sequencial;
        e.codigoProduto = sequencial == 1 ? QStringLiteral("1001") : QStringLiteral("2001");
        e.pesoLiquido = 20.5;
        e.pesoBruto = 21.3;
        e.tara = 0.8;
        e.qtdPC = 12;
        e.dataProducao = QDateTime(QDate(2026, 12, 15), QTime(14, 30));
        e.dataImpressa = e.dataProducao;
        e.dataValidade = QDateTime(QDate(2027, 3, 15), QTime(0, 0));
        e.numeroCaixa = QStringLiteral("000000123");
        e.numeroLote = 4711;
        e.idLinhaProducao = 1;
        e.idTabelaPcp = Value(101.0);
        e.codigoEmpresa = Value(1.0);
        e.nomeTerminal = QStringLiteral("BALANCA01");
        e.geraLoteEntrada = true;
        e.idLayoutImpressao = layout;
        e.portaImpressora = porta();
        return e;
    }

    // Reads the first column of the first row as an integer. It suits count(*) queries.
    qint64 contar(const QString& sql) {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // The template text goes into layout_etiqueta with novo_layout set to 1. layoutRegistros uses
    // 0 and leaves that column out.
    void layoutModelo(int id, const QString& sql, const QString& modelo) {
        Query q(&ownerDatabase());
        q.SetSQL(QStringLiteral("INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, layout_etiqueta) "
                                "VALUES (:id, 'TESTE', 1, 1, :sql, :modelo)"));
        q.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        q.ParamByName(QStringLiteral("sql")).SetAsString(sql);
        q.ParamByName(QStringLiteral("modelo")).SetAsString(modelo);
        q.ExecSQL();
    }
    // A record-and-field layout: records of (fixo, fields (tipo, formato, tamanho, conteudo, elimina)).
    struct Campo {
        QString tipo, formato;
        int tamanho;
        QString conteudo;
        int elimina;
    };
    void layoutRegistros(int id, const QString& sql, const std::vector<std::pair<int, std::vector<Campo>>>& registros, int ativo = 1) {
        Query l(&ownerDatabase());
        l.SetSQL(QStringLiteral("INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql) "
                                "VALUES (:id, 'REGISTROS TESTE', :ativo, 0, :sql)"));
        l.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        l.ParamByName(QStringLiteral("ativo")).SetAsFloat(ativo);
        l.ParamByName(QStringLiteral("sql")).SetAsString(sql);
        l.ExecSQL();
        // Record ids are id·10 + order and field ids count up from id·100 + 1. For id 96 with
        // records of 1, 5 and 1 fields, this gives records 961 to 963 and fields 9601 to 9607.
        int ordem = 0, campoId = id * 100;
        for (const auto& [fixo, campos] : registros) {
            ++ordem;
            const int regId = id * 10 + ordem;
            Query r(&ownerDatabase());
            r.SetSQL(QStringLiteral("INSERT INTO zorva_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) "
                                    "VALUES (:r, :l, :o, :f)"));
            r.ParamByName(QStringLiteral("r")).SetAsFloat(regId);
            r.ParamByName(QStringLiteral("l")).SetAsFloat(id);
            r.ParamByName(QStringLiteral("o")).SetAsFloat(ordem);
            r.ParamByName(QStringLiteral("f")).SetAsFloat(fixo);
            r.ExecSQL();
            int co = 0;
            for (const Campo& c : campos) {
                Query f(&ownerDatabase());
                f.SetSQL(QStringLiteral("INSERT INTO zorva_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo,"
                                        " formato, tamanho, conteudo, elimina_espaco_vazio) VALUES (:id, :r, :o, :t, :f, :tam, :c, :e)"));
                f.ParamByName(QStringLiteral("id")).SetAsFloat(++campoId);
                f.ParamByName(QStringLiteral("r")).SetAsFloat(regId);
                f.ParamByName(QStringLiteral("o")).SetAsFloat(++co);
                f.ParamByName(QStringLiteral("t")).SetAsString(c.tipo);
                // An empty format is stored as a null value, not an empty string.
                f.ParamByName(QStringLiteral("f")).SetValue(c.formato.isEmpty() ? Value() : Value(c.formato));
                f.ParamByName(QStringLiteral("tam")).SetAsFloat(c.tamanho);
                f.ParamByName(QStringLiteral("c")).SetAsString(c.conteudo);
                f.ParamByName(QStringLiteral("e")).SetAsFloat(c.elimina);
                f.ExecSQL();
            }
        }
    }
    // The row always has id 1 and company 1, and it holds the resolution for this station's name.
    void estacaoComResolucao(const QString& resolucao) {
        Query q(&ownerDatabase());
        q.SetSQL(QStringLiteral("INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, "
                                "resolucao_impressora_zebra) VALUES (1, 1, :e, :r)"));
        q.ParamByName(QStringLiteral("e")).SetAsString(NomeEstacao());
        q.ParamByName(QStringLiteral("r")).SetAsString(resolucao);
        q.ExecSQL();
    }
    // Writes the box row and renders the label; returns the render's result.
    bool imprime(RunDeTeste& run) {
        GerarLoteEntrada(run);
        const bool ok = ImprimirLayout(run, false);
        // The second render runs only if the first succeeded. The result is false if either one
        // fails.
        return ok && ImprimirLayout(run, true);
    }
    void comparaComGolden(const QString& nome, const QByteArray& zpl) {
        // When ZORVA_UPDATE_GOLDEN is set and non-empty, the golden file is overwritten with this
        // output and no comparison is made.
        if (!qEnvironmentVariableIsEmpty("ZORVA_UPDATE_GOLDEN")) {
            QFile f(golden(nome));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(zpl);
            return;
        }
        // Both sides are compared as std::string, so a mismatch prints the full ZPL text.
        EXPECT_EQ(zpl.toStdString(), lerArquivo(golden(nome)).toStdString()) << qPrintable(nome);
    }

    // QTemporaryDir removes the folder and its printer files when the fixture is destroyed.
    QTemporaryDir pasta_;
    QString anterior_;
};

