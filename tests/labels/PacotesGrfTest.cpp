// Graphic packages, on both backends: the layouts an order prints with and the packages they need; the
// package choice made by membership (whatever the order, repetitions or missing packages of the layouts'
// list); each file sent to the capture printer exactly as stored and logged in its own transaction; GENERIC
// and any port name outside the accepted forms never written to (no file created or overwritten).

#include "CapturePrinter.h"
#include "PlantDbTest.h"

#include "PacotesGrf.h"
#include "RawTcp.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

using testsupport::BothBackends;
using zdb::Query;

namespace {

// The choice of packages on the package screen, before any database: a package is chosen exactly when the
// layouts name it.
TEST(PreMarcaGrf, EscolheExatamenteOsPacotesNomeadosPelosLayouts) {
    struct Caso {
        std::vector<double> necessarios;
        std::vector<double> esperados;
    };
    const std::vector<double> existentes{1, 3, 5, 7, 9};
    for (const Caso& c : std::vector<Caso>{
             {{3, 7}, {3, 7}},
             {{3, 3, 7}, {3, 7}},  // two layouts need package 3
             {{2, 3, 7}, {3, 7}},  // a layout names a package that no longer exists
             {{7, 3}, {3, 7}},     // in any order
             {{10, 11}, {}},       // none of them exists
             {{}, {}},
             {{1, 9}, {1, 9}},
         }) {
        std::vector<grf::Pacote> pacotes;
        for (double id : existentes) pacotes.push_back({id, QStringLiteral("P%1").arg(id), true});
        grf::PreMarca(pacotes, c.necessarios);
        EXPECT_EQ(grf::Escolhidos(pacotes), c.esperados) << ::testing::PrintToString(c.necessarios);
    }
}

TEST(PreMarcaGrf, SelecionaDesmarcaEInverte) {
    std::vector<grf::Pacote> p{{1, {}, false}, {2, {}, true}, {3, {}, false}};
    grf::InverteSelecao(p);
    EXPECT_EQ(grf::Escolhidos(p), (std::vector<double>{1, 3}));
    grf::SelecionaTodos(p);
    EXPECT_EQ(grf::Escolhidos(p), (std::vector<double>{1, 2, 3}));
    grf::DesmarcaTodos(p);
    EXPECT_TRUE(grf::Escolhidos(p).empty());
}

class PacotesGrf : public BothBackends {
protected:
    void SetUp() override {
        BothBackends::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RawTcp::EsqueceSilenciosas();
        // Packages 3, 5 and 7 (the demo's package 1 is there too); the order 101's first item prints with
        // the demo layout 10 (its material's) and has a secondary layout 20; the company's pallet layout 30.
        owner().executeScript(QStringLiteral(
            "INSERT INTO zorva_pcp.pacote_grf (id_pacote_grf, descricao) VALUES (3, 'SIF'), (5, 'OUTRO'), "
            "(7, 'LOGO CLIENTE'); "
            "INSERT INTO zorva_pcp.arquivos_grf (id_arquivos_grf, id_pacote_grf, nome_arquivo, arquivo) "
            "VALUES "
            "(31, 3, 'SIF.GRF', '~DGR:SIF.GRF,00004,002,\nFFFF0000\n'), "
            "(32, 3, 'SIF2.GRF', '~DGR:SIF2.GRF,00002,001,\n0F0F\n'), "
            "(71, 7, 'CLIENTE.GRF', '~DGR:CLIENTE.GRF,00002,002,\nA5A5\n'); "
            "INSERT INTO zorva_ven.layout_exp_grf (id_layout_exp, id_pacote_grf) VALUES (20, 3), (30, 7), "
            "(30, 3), (99, 5); "
            "UPDATE zorva_pcp.item_tabela_pcp SET id_layout_exp_secundario = 20 WHERE id_item_tabela_pcp = "
            "1; "
            "UPDATE zorva_pcp.parametros SET layout_pallet_homogeneo = 30 WHERE codigo_empresa = 1;"));
    }
    qint64 contar(const QString& sql) {
        Query q(&database());
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    grf::Arquivo arquivo(double id) {
        for (const grf::Arquivo& a : grf::ArquivosDosPacotes(database(), {1, 3, 5, 7}))
            if (a.id == id) return a;
        ADD_FAILURE() << "no file " << id;
        return {};
    }
    QByteArray armazenado(double id) {
        Query q(&database());
        q.SetSQL(
            QStringLiteral("SELECT arquivo FROM zorva_pcp.arquivos_grf WHERE id_arquivos_grf = %1").arg(id));
        q.Open();
        return q.Fields(0).AsString().toUtf8();
    }
};

TEST_P(PacotesGrf, LayoutsDaOrdemEPacotesQueElesPedem) {
    const std::vector<double> layouts = grf::LayoutsDaOrdem(database(), 101, 1);
    for (double l : {10.0, 20.0, 30.0})
        EXPECT_NE(std::find(layouts.begin(), layouts.end(), l), layouts.end()) << "layout " << l;
    EXPECT_TRUE(std::is_sorted(layouts.begin(), layouts.end()));
    EXPECT_EQ(std::adjacent_find(layouts.begin(), layouts.end()), layouts.end()) << "no repetitions";
    EXPECT_EQ(grf::PacotesDosLayouts(database(), layouts), (std::vector<double>{1, 3, 7}));
    EXPECT_TRUE(grf::OrdemPrecisaPacotes(database(), 101, 1));
    // An order whose layouts need no package (the company's pallet layout no longer names any).
    owner().executeScript(QStringLiteral("DELETE FROM zorva_ven.layout_exp_grf;"));
    EXPECT_FALSE(grf::OrdemPrecisaPacotes(database(), 101, 1));
    // The package screen's list: every package, none chosen; the files of the chosen ones by package.
    const std::vector<grf::Pacote> pacotes = grf::Pacotes(database());
    ASSERT_EQ(pacotes.size(), 4u);
    EXPECT_EQ(pacotes[1].id, 3);
    EXPECT_EQ(pacotes[1].descricao, QStringLiteral("SIF"));
    const std::vector<grf::Arquivo> arquivos = grf::ArquivosDosPacotes(database(), {7, 3});
    ASSERT_EQ(arquivos.size(), 3u);
    EXPECT_EQ(arquivos[0].nome, QStringLiteral("SIF.GRF"));
    EXPECT_EQ(arquivos[1].nome, QStringLiteral("SIF2.GRF"));
    EXPECT_EQ(arquivos[2].nome, QStringLiteral("CLIENTE.GRF"));
    EXPECT_EQ(arquivos[2].descricaoPacote, QStringLiteral("LOGO CLIENTE"));
    EXPECT_TRUE(arquivos[2].selecionado);
}

// A file sent reaches the printer exactly as stored (no line end added) and is logged once, with the
// station and the port.
TEST_P(PacotesGrf, ArquivoEnviadoComoArmazenadoERegistrado) {
    testsupport::CapturePrinter impressora;
    const grf::Resultado r =
        grf::EnviaArquivo(database(), arquivo(71), impressora.address(), QStringLiteral("EST-1"));
    EXPECT_TRUE(r.enviado);
    EXPECT_EQ(r.linha, QStringLiteral("SUCESSO: Arquivo CLIENTE.GRF OK!"));
    EXPECT_EQ(r.status, QStringLiteral("Enviado com sucesso!"));
    ASSERT_EQ(impressora.jobCount(), 1);
    EXPECT_EQ(impressora.job(1), armazenado(71));
    Query q(&database());
    q.SetSQL(QStringLiteral(
        "SELECT id_arquivos_grf, descricao_pacote, nome_arquivo, estacao_trabalho, "
        "porta_impressao, usuario_impressao, data_impressao FROM zorva_pcp.arquivos_grf_impressao"));
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.Fields(0).AsInteger(), 71);
    EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("LOGO CLIENTE"));
    EXPECT_EQ(q.Fields(2).AsString(), QStringLiteral("CLIENTE.GRF"));
    EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("EST-1"));
    EXPECT_EQ(q.Fields(4).AsString(), impressora.address());
    EXPECT_EQ(q.Fields(5).AsString(), QStringLiteral("OPERADOR"));
    EXPECT_FALSE(q.Fields(6).IsNull());
    q.Next();
    EXPECT_TRUE(q.Eof()) << "one row per file sent";
}

// Ports a graphic never goes to: GENERIC, and any name that is not one of the accepted forms (a path
// elsewhere): nothing is created, an existing file is left as it was, nothing is logged.
TEST_P(PacotesGrf, PortasRecusadasNaoCriamNemSobrescrevemArquivos) {
    QTemporaryDir dir;
    const QString novo = dir.filePath(QStringLiteral("novo.grf"));
    const QString existente = dir.filePath(QStringLiteral("existente.txt"));
    {
        QFile f(existente);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteudo que fica");
    }
    struct Caso {
        QString porta;
        QString linha;
    };
    for (const Caso& c : std::vector<Caso>{
             {QStringLiteral("GENERIC"), QStringLiteral("FALHA: Porta inválida! (GENERIC). Arquivo SIF.GRF")},
             {novo, QStringLiteral("FALHA: Acesso Negado. Arquivo SIF.GRF")},
             {existente, QStringLiteral("FALHA: Acesso Negado. Arquivo SIF.GRF")},
             {QStringLiteral("../novo.grf"), QStringLiteral("FALHA: Acesso Negado. Arquivo SIF.GRF")},
         }) {
        const grf::Resultado r = grf::EnviaArquivo(database(), arquivo(31), c.porta, QStringLiteral("EST-1"));
        EXPECT_FALSE(r.enviado) << qPrintable(c.porta);
        EXPECT_EQ(r.linha, c.linha);
        EXPECT_EQ(r.status, QStringLiteral("Falhou"));
    }
    EXPECT_FALSE(QFile::exists(novo));
    QFile f(existente);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("conteudo que fica"));
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.arquivos_grf_impressao")), 0);
}

// A printer that stops taking data fails the file within the printer time-outs (the send goes on with the
// next file); a printer that never answers fails it as a port that cannot be opened.
TEST_P(PacotesGrf, ImpressoraQueNaoRecebeFalhaOArquivoSemTravar) {
    qputenv("ZORVA_PRINTER_WRITE_TIMEOUT_MS", "500");
    qputenv("ZORVA_PRINTER_CLOSE_TIMEOUT_MS", "500");
    qputenv("ZORVA_PRINTER_STATUS_TIMEOUT_MS", "300");
    testsupport::CapturePrinter parada({QStringLiteral("--mode"), QStringLiteral("stall")});
    const grf::Resultado r =
        grf::EnviaArquivo(database(), arquivo(31), parada.address(), QStringLiteral("EST-1"));
    EXPECT_FALSE(r.enviado);
    EXPECT_TRUE(r.linha.startsWith(QStringLiteral("FALHA: "))) << qPrintable(r.linha);
    EXPECT_TRUE(r.linha.endsWith(QStringLiteral(". Arquivo SIF.GRF"))) << qPrintable(r.linha);
    const grf::Resultado ninguem =
        grf::EnviaArquivo(database(), arquivo(31), QStringLiteral("127.0.0.1:1"), QStringLiteral("EST-1"));
    EXPECT_EQ(ninguem.linha, QStringLiteral("FALHA: Acesso Negado. Arquivo SIF.GRF"));
    EXPECT_EQ(contar(QStringLiteral("SELECT count(*) FROM zorva_pcp.arquivos_grf_impressao")), 0);
    for (const char* v : {"ZORVA_PRINTER_WRITE_TIMEOUT_MS", "ZORVA_PRINTER_CLOSE_TIMEOUT_MS",
                          "ZORVA_PRINTER_STATUS_TIMEOUT_MS"})
        qunsetenv(v);
}

// Each file's log is its own transaction: a file whose log cannot be written fails alone (it was sent, it
// will be sent again), and the files logged before it keep their rows.
TEST_P(PacotesGrf, CadaArquivoRegistradoNaSuaPropriaTransacao) {
    if (backend() == zdb::Backend::PostgreSQL)
        owner().executeScript(QStringLiteral(
            "CREATE FUNCTION zorva_pcp.falha_grf() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.id_arquivos_grf = 32 THEN RAISE EXCEPTION 'falha injetada'; END IF; RETURN NEW; END $$; "
            "CREATE TRIGGER falha_grf BEFORE INSERT ON zorva_pcp.arquivos_grf_impressao FOR EACH ROW "
            "EXECUTE FUNCTION zorva_pcp.falha_grf();"));
    else
        owner().executeScript(QStringLiteral(
            "CREATE TRIGGER zorva_pcp.falha_grf BEFORE INSERT ON arquivos_grf_impressao "
            "WHEN NEW.id_arquivos_grf = 32 BEGIN SELECT RAISE(ABORT, 'falha injetada'); END;"));
    testsupport::CapturePrinter impressora;
    grf::Envio envio(database(), impressora.address(), QStringLiteral("EST-1"));
    std::vector<std::pair<int, grf::Resultado>> resultados;
    int falhas = -1;
    QObject::connect(&envio, &grf::Envio::Enviado,
                     [&](int i, const grf::Resultado& r, int, int) { resultados.emplace_back(i, r); });
    QObject::connect(&envio, &grf::Envio::Terminou, [&](int f) { falhas = f; });
    ASSERT_TRUE(envio.Inicia({{0, arquivo(31)}, {1, arquivo(32)}, {2, arquivo(71)}}));
    for (int i = 0; i < 3000 && falhas < 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    ASSERT_EQ(falhas, 1);
    ASSERT_EQ(resultados.size(), 3u);
    EXPECT_TRUE(resultados[0].second.enviado);
    EXPECT_FALSE(resultados[1].second.enviado);
    EXPECT_TRUE(resultados[1].second.linha.startsWith(QStringLiteral("FALHA: ")));
    EXPECT_TRUE(resultados[1].second.linha.endsWith(QStringLiteral(". Arquivo SIF2.GRF")));
    EXPECT_TRUE(resultados[2].second.enviado);
    Query q(&database());
    q.SetSQL(QStringLiteral("SELECT id_arquivos_grf FROM zorva_pcp.arquivos_grf_impressao ORDER BY 1"));
    q.Open();
    std::vector<qint64> logados;
    for (; !q.Eof(); q.Next()) logados.push_back(q.Fields(0).AsInteger());
    EXPECT_EQ(logados, (std::vector<qint64>{31, 71}));
}

}  // namespace

INSTANTIATE_BOTH_BACKENDS(PacotesGrf);
