// zorva-plantdb preview on both backends: a template layout's label for a box of the plant database, written
// as an image whose bar code reads back as the box's data; a label that would be refused for its GS1 bar
// code is said so (exit code 3), and a layout or a box that is not there is an error.

#include "EtiquetasFixture.h"
#include "LeituraCodigos.h"

#include <QProcess>

class PreviaFerramenta : public EtiquetasFixture {
protected:
    // Runs the tool on the test's plant database; its exit code (-1 when it did not end).
    int previa(const QStringList& args, QString* erros = nullptr) {
        const zdb::ConnectionParams dono = db().ownerParams();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!dono.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), dono.password);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        const QString banco =
            backend() == zdb::Backend::SQLite ? QStringLiteral("--sqlite") : QStringLiteral("--pg");
        QString servidor = dono.server;
        if (backend() == zdb::Backend::PostgreSQL && !dono.user.isEmpty())
            servidor += QStringLiteral(" user=") + dono.user;
        p.start(QStringLiteral(PLANTDB_BIN), QStringList{QStringLiteral("preview"), banco, servidor} + args);
        if (!p.waitForFinished(120000)) return -1;
        if (erros) *erros = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST_P(PreviaFerramenta, WritesTheLabelOfABoxAsAnImage) {
    RunDeTeste run(caixa(1, 10));
    GerarLoteEntrada(run);
    QTemporaryDir dir;
    struct Caso {
        QString resolucao;
        QSize tamanho;
    };
    for (const Caso& c : {Caso{QStringLiteral("1"), {812, 609}}, Caso{QStringLiteral("3"), {2436, 1827}}}) {
        SCOPED_TRACE(c.resolucao.toStdString());
        const QString png = dir.filePath(QStringLiteral("etiqueta%1.png").arg(c.resolucao));
        QString erros;
        ASSERT_EQ(previa({QStringLiteral("10"), QStringLiteral("--resolution"), c.resolucao,
                          QStringLiteral("--box"), QStringLiteral("000000123"), QStringLiteral("--out"), png},
                         &erros),
                  0)
            << qPrintable(erros);
        const QImage img(png);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), c.tamanho);
        EXPECT_EQ(decodifica(img),
                  QStringList{QStringLiteral("010789123450001431030205001126121521000000123")});
    }

    // The product's GTIN with a wrong check digit: the image is made, and the tool says the label would be
    // refused.
    exec(QStringLiteral(
        "UPDATE zorva_ven.produto SET codigo_ean13 = '7891234500015' WHERE sequencial_produto = 1"));
    QString erros;
    EXPECT_EQ(
        previa({QStringLiteral("10"), QStringLiteral("--out"), dir.filePath(QStringLiteral("ruim.png"))},
               &erros),
        3);
    EXPECT_TRUE(erros.contains(QStringLiteral("AI (01) 07891234500015"))) << qPrintable(erros);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ruim.png"))));

    // What is not there.
    EXPECT_EQ(previa({QStringLiteral("777"), QStringLiteral("--out"), dir.filePath(QStringLiteral("x.png"))},
                     &erros),
              1);
    EXPECT_TRUE(erros.contains(QStringLiteral("layout 777 not found"))) << qPrintable(erros);
    EXPECT_EQ(previa({QStringLiteral("10"), QStringLiteral("--box"), QStringLiteral("999"),
                      QStringLiteral("--out"), dir.filePath(QStringLiteral("x.png"))},
                     &erros),
              1);
    EXPECT_TRUE(erros.contains(QStringLiteral("box 999 not found"))) << qPrintable(erros);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.png"))));
}

INSTANTIATE_BOTH_BACKENDS(PreviaFerramenta);
