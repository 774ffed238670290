// The line and process change of the station screen and its product search, on both backends: the real form
// in production with the scale simulator; a change of line starts the weighing afresh on the new line (its
// orders, its origin, its buttons), a line of another company brings that company's scale (the old one
// closed), a change of process empties the order choice; the product search offers the products the line
// may produce now, bound to the line, company and process, and puts the chosen one through product entry.

#include "CaixasFixture.h"

#include "C_PesquisaGlobal5.h"
#include "DataModule.h"
#include "Ordens.h"
#include "RegrasTrocaLinha.h"
#include "TrocaLinha.h"
#include "U_ControleParadaProducao.h"
#include "U_ImpressaoEtiquetasMensagem.h"

#include <QComboBox>
#include <QFrame>
#include <QTableView>

#include <map>

using caixas::espera;
using testsupport::MessageLog;
using testsupport::OnNextModal;
using zdb::Value;

TEST(RegrasTrocaLinha, AutomaticWeighingByLineTypeAndCompanyFlags) {
    struct Caso {
        const char* tipo;
        int producao, miudos, tendal;
        bool automatica;
    };
    for (const Caso& c : std::vector<Caso>{{"D", 1, 0, 0, true},
                                           {"E", 1, 0, 0, true},
                                           {"D", 0, 1, 1, false},
                                           {"M", 0, 1, 0, true},
                                           {"I", 0, 1, 0, true},
                                           {"M", 1, 0, 1, false},
                                           {"T", 0, 0, 1, true},
                                           {"T", 1, 1, 0, false},
                                           {"X", 1, 1, 1, false},
                                           {"", 1, 1, 1, false}})
        EXPECT_EQ(
            RegrasTrocaLinha::PesagemAutomatica(QString::fromLatin1(c.tipo), c.producao, c.miudos, c.tendal),
            c.automatica)
            << c.tipo << c.producao << c.miudos << c.tendal;
    EXPECT_TRUE(RegrasTrocaLinha::ReiniciaEscolhaOrdem(1, 0)) << "the first change after loading";
    EXPECT_TRUE(RegrasTrocaLinha::ReiniciaEscolhaOrdem(21, 1));
    EXPECT_FALSE(RegrasTrocaLinha::ReiniciaEscolhaOrdem(1, 1));
}

// The statement names its values as binds only: the line, company and process never appear in its text.
TEST(RegrasTrocaLinha, TheProductSearchBindsLineCompanyAndProcess) {
    const RegrasTrocaLinha::PesquisaProduto p = RegrasTrocaLinha::SqlPesquisaProduto(417, 9381, 5273);
    for (const char* valor : {"417", "9381", "5273"})
        EXPECT_FALSE(p.sql.contains(QString::fromLatin1(valor))) << valor;
    for (const char* bind : {":codigo_empresa", ":id_linha_producao", ":id_processo"})
        EXPECT_TRUE(p.sql.contains(QString::fromLatin1(bind))) << bind;
    std::map<QString, double> valores;
    for (const auto& [nome, valor] : p.parametros) valores[nome] = valor.toDouble();
    EXPECT_EQ(valores, (std::map<QString, double>{{QStringLiteral("codigo_empresa"), 417},
                                                  {QStringLiteral("id_linha_producao"), 9381},
                                                  {QStringLiteral("id_processo"), 5273}}));
    const RegrasTrocaLinha::PesquisaProduto semProcesso = RegrasTrocaLinha::SqlPesquisaProduto(1, 1, 0);
    EXPECT_FALSE(semProcesso.sql.contains(QStringLiteral(":id_processo")));
    EXPECT_EQ(semProcesso.parametros.size(), 2u);
}

class TrocaLinha : public CaixasFixture {
protected:
    void TearDown() override {
        segunda_.reset();
        qunsetenv("ZORVA_DEVICES_COM8");
        CaixasFixture::TearDown();
    }
    // The line box moved to a line, as the operator picks it.
    static void escolheLinha(TF_ImpressaoEtiquetas* f, double idLinha) {
        const int i = f->DBLookupComboBox2->findData(idLinha);
        ASSERT_GE(i, 0) << "line " << idLinha << " not offered";
        f->DBLookupComboBox2->setFocus();
        f->DBLookupComboBox2->setCurrentIndex(i);
        Q_EMIT f->DBLookupComboBox2->activated(i);
    }
    static void escolheProcesso(TF_ImpressaoEtiquetas* f, const QString& processo) {
        const int i = f->cmbProcessoDetalhe->findText(processo);
        ASSERT_GE(i, 0) << processo.toStdString();
        f->cmbProcessoDetalhe->setFocus();
        f->cmbProcessoDetalhe->setCurrentIndex(i);
        Q_EMIT f->cmbProcessoDetalhe->activated(i);
    }
    qint64 candidatas() {
        return contar(QStringLiteral("SELECT count(*) FROM zorva.clausula_in WHERE chave = 9"));
    }
    // This station at the branch plant (company 2): a scale on COM8, the simulator behind it.
    void balancaFilial() {
        const QString link = tmp_.filePath(QStringLiteral("balanca-filial"));
        segunda_ = std::make_unique<caixas::Simulador>(link);
        ASSERT_TRUE(segunda_->ok());
        qputenv("ZORVA_DEVICES_COM8", link.toLocal8Bit());
        zdb::Query q(&ownerDatabase());
        q.SetSQL(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, "
            "porta_impressora_1, terminal_sem_porta_serial) VALUES (60, 2, :estacao, '127.0.0.1:1', 0)"));
        q.ParamByName(QStringLiteral("estacao")).SetAsString(NomeEstacao());
        q.ExecSQL();
        exec(QStringLiteral(
            "INSERT INTO zorva_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, "
            "id_balanca, porta, padrao, descricao, inicio_string, fim_string, caracter_estab, "
            "posicoes_estab, posicoes_peso, tamanho_string, numero_decimais, utiliza_estabilizacao_balanca, "
            "tamanho_buffer, bits_segundos, bits_dados, bits_parada, comunicacao) "
            "VALUES (601, 60, 1, 'COM8', 1, 'BALANÇA FILIAL', 2, 13, 'E', 2, 3, 7, 3, 1, 10, 9600, 8, 1, "
            "'S')"));
    }
    static std::string mensagens(const MessageLog& log) {
        QStringList l;
        for (const MessageRequest& m : log.shown) l << m.text;
        return l.join(QStringLiteral(" | ")).toStdString();
    }
    static bool mostra(TF_ImpressaoEtiquetas* f, const QString& kg) {
        return espera([&] { return f->lblPesoBruto->text().trimmed() == kg; }, 15000);
    }
    std::unique_ptr<caixas::Simulador> segunda_;
};

// Within the company: the order choice of the old line is emptied, the weighing waits for F1, the origin and
// caption follow the line, and the scale in use stays as it is. Production on the new line finds its orders.
TEST_P(TrocaLinha, ALineChangeStartsTheWeighingAfreshOnTheNewLine) {
    MessageLog log;
    // The liver is labelled here without internal labels.
    exec(QStringLiteral(
        "UPDATE zorva_ven.produto SET exige_etiqueta_interna = 0 WHERE codigo_produto = 2001"));
    TF_ImpressaoEtiquetas* f = producao(QStringLiteral("127.0.0.1:1"), 1);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    EXPECT_EQ(f->Ordens().IdTabelaPcp(), 101);
    EXPECT_GT(candidatas(), 0);
    balanca_->script(QStringLiteral("estavel:4.321:1"));
    ASSERT_TRUE(mostra(f, QStringLiteral("4.321")));
    const double item = f->Balancas().ItemSelecionado();

    escolheLinha(f, 2);
    EXPECT_EQ(f->Login()->IdLinha(), 2);
    EXPECT_EQ(f->DBLookupComboBox2->currentText(), QStringLiteral("MIÚDOS 01"));
    EXPECT_EQ(candidatas(), 0) << "the old line's candidate orders";
    EXPECT_EQ(f->cmbPrioridadeOP->currentIndex(), -1);
    EXPECT_FALSE(f->cmbPrioridadeOP->isEnabled());
    EXPECT_TRUE(f->Edit2->text().isEmpty());
    EXPECT_FALSE(f->Edit2->isEnabled());
    EXPECT_FALSE(f->SpeedButton1->isEnabled());
    EXPECT_TRUE(f->Label5->text().isEmpty());
    EXPECT_FALSE(f->estado.pesagemAtiva);
    EXPECT_FALSE(f->estado.producao);
    EXPECT_TRUE(f->B_Producao->isEnabled());
    EXPECT_FALSE(f->BitBtn3->isEnabled()) << "an offal line confirms only after a weighing";
    EXPECT_EQ(f->Label15->text(), QStringLiteral("Miúdos"));
    EXPECT_EQ(f->estado.Origem, QStringLiteral("M"));
    EXPECT_EQ(f->TipoProcesso(), QStringLiteral("M"));
    // The same company's scale: kept open, read again once production starts (F1).
    EXPECT_EQ(f->Balancas().ItemSelecionado(), item);
    EXPECT_TRUE(f->Balancas().PortaBalancaAberta());

    inicia(f);
    balanca_->script(QStringLiteral("estavel:5.432:1"));
    EXPECT_TRUE(mostra(f, QStringLiteral("5.432")));
    ASSERT_TRUE(produto(f, QStringLiteral("2001"))) << mensagens(log);
    EXPECT_EQ(f->Ordens().IdTabelaPcp(), 102) << "the new line's order";
    EXPECT_EQ(f->estado.vIdTabelaPcP, 102);
}

// A station that records stops records them for the line it changed to.
TEST_P(TrocaLinha, TheStopsFollowTheLine) {
    MessageLog log;
    exec(QStringLiteral(
        "UPDATE zorva_pcp.parametros SET utiliza_controle_paradas = 1 WHERE codigo_empresa = 1"));
    TF_ImpressaoEtiquetas* f = producao(QStringLiteral("127.0.0.1:1"), 1);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->pnlParar->isVisible());
    ASSERT_EQ(f->F_ControleParadaProducao->LinhaProducaoAtiva(), 1);
    escolheLinha(f, 3);
    EXPECT_EQ(f->F_ControleParadaProducao->LinhaProducaoAtiva(), 3);
    EXPECT_EQ(f->Label15->text(), QStringLiteral("Tendal"));
}

// The same product on a new line: its order there, not the old line's (the candidates are built again).
TEST_P(TrocaLinha, TheSameProductOnAnotherLineTakesThatLinesOrder) {
    MessageLog log;
    exec(QStringLiteral(
        "UPDATE zorva_rh.funcionario SET imprimir_etiqueta_desossa = 1 WHERE username = 'OPERADOR'"));
    TF_ImpressaoEtiquetas* f = producao(QStringLiteral("127.0.0.1:1"), 1);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    ASSERT_EQ(f->Ordens().IdTabelaPcp(), 101);
    escolheLinha(f, 6);
    inicia(f);
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    EXPECT_EQ(f->Ordens().IdTabelaPcp(), 106);
}

// Another company's line: its parameters and scales. The old scale is closed (its weights no longer reach
// the screen), the new company's scale is read at once.
TEST_P(TrocaLinha, ALineOfAnotherCompanyClosesTheOldScaleAndReadsTheNewOne) {
    MessageLog log;
    balancaFilial();
    TF_ImpressaoEtiquetas* f = producao(QStringLiteral("127.0.0.1:1"), 1);
    ASSERT_NE(f, nullptr);
    balanca_->script(QStringLiteral("estavel:3.000:1"));
    ASSERT_TRUE(mostra(f, QStringLiteral("3.000")));
    ASSERT_EQ(f->cmbBalanca->currentText(), QStringLiteral("BALANÇA 1"));

    escolheLinha(f, 21);
    EXPECT_EQ(f->Login()->EmpresaLinha(), 2);
    EXPECT_EQ(f->Balancas().EmpresaLista(), 2);
    ASSERT_EQ(f->cmbBalanca->count(), 1);
    EXPECT_EQ(f->cmbBalanca->currentText(), QStringLiteral("BALANÇA FILIAL"));
    EXPECT_EQ(f->estado.parametroPeriferico.PortaComunicacao, QStringLiteral("COM8"));
    EXPECT_EQ(f->Label15->text(), QStringLiteral("Desossa"));
    EXPECT_EQ(f->estado.vEmpresaEtiqueta, QStringLiteral("8"));
    EXPECT_TRUE(espera([&] { return f->lblStatusBalanca->text() == u"Balança: COM8 conectada"; }))
        << f->lblStatusBalanca->text().toStdString();

    // Production at the branch: its scale's weights, none of the old scale's; its order for the product.
    inicia(f);
    segunda_->script(QStringLiteral("estavel:7.250:1"));
    EXPECT_TRUE(mostra(f, QStringLiteral("7.250"))) << "the branch's scale is read";
    balanca_->script(QStringLiteral("estavel:9.999:1"));
    QTest::qWait(600);
    EXPECT_EQ(f->lblPesoBruto->text().trimmed(), QStringLiteral("7.250")) << "the old scale was closed";
    ASSERT_TRUE(produto(f, QStringLiteral("1002"))) << mensagens(log);
    EXPECT_EQ(f->Ordens().IdTabelaPcp(), 2101);
}

// Without the new company's movement types nothing is weighed: the message, and the form disabled but Sair.
TEST_P(TrocaLinha, ACompanyWithoutMovementTypesLeavesOnlySair) {
    MessageLog log;
    balancaFilial();
    exec(QStringLiteral("UPDATE zorva_pcp.parametros SET producao = NULL WHERE codigo_empresa = 2"));
    TF_ImpressaoEtiquetas* f = producao(QStringLiteral("127.0.0.1:1"), 1);
    ASSERT_NE(f, nullptr);
    log.shown.clear();
    escolheLinha(f, 21);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, RegrasTrocaLinha::Textos::TiposMovimentoNaoInformados());
    EXPECT_EQ(log.shown[0].fontSize, 9);
    EXPECT_FALSE(f->B_Producao->isEnabled());
    EXPECT_FALSE(f->BitBtn3->isEnabled());
    EXPECT_FALSE(f->DBLookupComboBox2->isEnabled());
    EXPECT_TRUE(f->B_Sair->isEnabled());
}

// A company that prints the plant code, and a line without one: the error, and the change stops there.
TEST_P(TrocaLinha, ALineWithoutThePlantCodeItsCompanyPrintsIsRefused) {
    MessageLog log;
    balancaFilial();
    exec(QStringLiteral(
        "UPDATE zorva_pcp.linha_producao SET codigo_fabrica = NULL WHERE id_linha_producao = 21"));
    exec(QStringLiteral(
        "UPDATE zorva_pcp.parametro_numero_etiqueta SET imprime_empresa = 1 WHERE codigo_empresa = 2"));
    TF_ImpressaoEtiquetas* f = producao(QStringLiteral("127.0.0.1:1"), 1);
    ASSERT_NE(f, nullptr);
    log.shown.clear();
    escolheLinha(f, 21);
    ASSERT_EQ(log.shown.size(), 1u) << mensagens(log);
    EXPECT_EQ(log.shown[0].kind, MessageRequest::Kind::Error);
    EXPECT_EQ(
        log.shown[0].text,
        QStringLiteral("É necessário preencher o Código de Fábrica no Cadastro de Linhas de Produção!"));
    EXPECT_TRUE(f->estado.vEmpresaEtiqueta.isEmpty());
    EXPECT_FALSE(f->estado.pesagemAtiva) << "nothing is weighed on that line";
    EXPECT_FALSE(f->Edit2->isEnabled());
}

// The process change on a line with process steps: the order choice emptied, the weighing waits for F1, the
// station works on the process chosen.
TEST_P(TrocaLinha, AProcessChangeEmptiesTheOrderChoice) {
    MessageLog log;
    exec(QStringLiteral(
        "UPDATE zorva_rh.funcionario SET imprimir_etiqueta_desossa = 1 WHERE username = 'OPERADOR'"));
    TF_ImpressaoEtiquetas* f = producao(QStringLiteral("127.0.0.1:1"), 6);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->pnlProcesso->isVisible());
    ASSERT_TRUE(produto(f, QStringLiteral("1001")));
    ASSERT_EQ(f->Ordens().IdTabelaPcp(), 106);
    escolheProcesso(f, QStringLiteral("EMBALAGEM"));
    EXPECT_EQ(f->Login()->IdProcesso(), 2);
    EXPECT_EQ(candidatas(), 0);
    EXPECT_EQ(f->cmbPrioridadeOP->currentIndex(), -1);
    EXPECT_FALSE(f->cmbPrioridadeOP->isEnabled());
    EXPECT_FALSE(f->Edit2->isEnabled());
    EXPECT_FALSE(f->estado.pesagemAtiva);
    EXPECT_TRUE(f->B_Producao->isEnabled());
    EXPECT_FALSE(f->Q_DetalhesProduto.Active());
    EXPECT_FALSE(f->edtEtiqueta->isEnabled());
    inicia(f);
    ASSERT_TRUE(produto(f, QStringLiteral("1002")));
    EXPECT_EQ(f->Ordens().IdItemTabelaPcp(), 17) << "the packing process's item";
}

// The product search offers the company's default order and the line's active orders (the process's items on
// a process station), without blocked materials; the product chosen goes through product entry.
TEST_P(TrocaLinha, TheProductSearchOffersWhatTheLineMayProduce) {
    MessageLog log;
    auto codigos = [this](double empresa, double linha, double processo) {
        const RegrasTrocaLinha::PesquisaProduto p =
            RegrasTrocaLinha::SqlPesquisaProduto(empresa, linha, processo);
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(p.sql);
        for (const auto& [nome, valor] : p.parametros) q.ParamByName(nome).SetValue(valor);
        q.Open();
        QStringList l;
        for (; !q.Eof(); q.Next()) l << QString::number(q.Fields(0).AsFloat(), 'f', 0);
        return l;
    };
    // Line 2 (offal): its order's liver, and the default order's products (the first by priority).
    const QStringList doPadrao{QStringLiteral("1005"), QStringLiteral("1006"), QStringLiteral("1007")};
    EXPECT_EQ(codigos(1, 2, 0),
              (QStringList{QStringLiteral("1001"), QStringLiteral("2001"), QStringLiteral("1002")} + doPadrao));
    exec(
        QStringLiteral("INSERT INTO zorva_mat.historico_bloqueio_material (id_historico_bloqueio_material, "
                       "codigo_material, tipo) VALUES (9001, 2, 'B')"));
    EXPECT_EQ(codigos(1, 2, 0), (QStringList{QStringLiteral("1001"), QStringLiteral("1002")} + doPadrao))
        << "the liver's material is blocked now";
    exec(
        QStringLiteral("INSERT INTO zorva_mat.historico_bloqueio_material (id_historico_bloqueio_material, "
                       "codigo_material, tipo) VALUES (9002, 2, 'L')"));
    EXPECT_EQ(codigos(1, 2, 0).size(), 6) << "released again";
    // The packing process of the line with steps: only its item.
    EXPECT_EQ(codigos(1, 6, 2), QStringList{QStringLiteral("1002")});
    // The branch: nothing without its own bar codes; with one, its line's order (it has no default order).
    EXPECT_EQ(codigos(2, 21, 0), QStringList());
    exec(QStringLiteral(
        "INSERT INTO zorva_ven.produto_ean (id_produto_ean, sequencial_produto, codigo_empresa, "
        "padrao, codigo_ean) VALUES (9101, 2, 2, '13', '7891234500021')"));
    EXPECT_EQ(codigos(2, 21, 0), QStringList{QStringLiteral("1002")});
    EXPECT_EQ(codigos(2, 1, 0), QStringList()) << "another company's line";

    TF_ImpressaoEtiquetas* f = producao(QStringLiteral("127.0.0.1:1"), 1);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->SpeedButton1->isVisible());
    ASSERT_TRUE(f->SpeedButton1->isEnabled());
    QStringList oferecidos;
    {
        OnNextModal pesquisa([&oferecidos](QWidget* w) {
            auto* p = qobject_cast<TF_PesquisaGlobal5*>(w);
            ASSERT_NE(p, nullptr);
            zdb::Query* q = p->Query();
            for (int r = 0; r < q->RecordCount(); ++r)
                oferecidos << QString::number(q->RowValue(r, 0).toDouble(), 'f', 0);
            EXPECT_EQ(p->ComboBox1->currentText(), QStringLiteral("Descrição"));
            EXPECT_EQ(p->ComboBox2->currentText(), QStringLiteral("Contendo"));
            const int linha = static_cast<int>(oferecidos.indexOf(QStringLiteral("1002")));
            ASSERT_GE(linha, 0);
            p->DBGrid1->setCurrentIndex(p->DBGrid1->model()->index(linha, 0));
            p->accept();
        });
        QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
        EXPECT_TRUE(pesquisa.ran());
    }
    EXPECT_EQ(oferecidos, (QStringList{QStringLiteral("1001"), QStringLiteral("1002")} + doPadrao));
    EXPECT_EQ(f->Edit2->text(), QStringLiteral("1002"));
    EXPECT_EQ(f->Label5->text(), QStringLiteral("CONTRAFILÉ BOVINO RESFRIADO")) << "product entry ran";
    EXPECT_EQ(f->Ordens().IdTabelaPcp(), 101);
}

// A product given by a pre-label is not searched for.
TEST_P(TrocaLinha, TheProductSearchRefusesWhileAPreLabelGaveTheProduct) {
    MessageLog log;
    TF_ImpressaoEtiquetas* f = producao(QStringLiteral("127.0.0.1:1"), 1);
    ASSERT_NE(f, nullptr);
    f->estado.vPreEtiquetasID = 42;
    log.shown.clear();
    f->TrocaLinha().SpeedButton1Click();
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Produto informado pelo processo de Pré-Etiqueta"));
    EXPECT_EQ(log.shown[0].fontSize, 15);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(f->Edit2->text().isEmpty());
}

INSTANTIATE_BOTH_BACKENDS(TrocaLinha);
