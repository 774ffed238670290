// The station form over the order and lot rules: the order combo, the product grid of a process station,
// the summary, the production lot with its dialog, and the slaughter lots typed for the next box; on the
// demo plant, the real station form, both backends.

#include "EstacaoFixture.h"

#include "C_PesquisaGlobal5.h"
#include "ConsultasProduto.h"
#include "Lotes.h"
#include "Ordens.h"
#include "RegrasLote.h"
#include "RegrasOrdem.h"
#include "U_ImpressaoEtiquetasAlteraLote.h"
#include "U_LoginLiberacaoPesagemDesossa.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QTableView>

#include <optional>

using testsupport::MessageLog;
using testsupport::OnNextModal;
using zdb::Query;
using zdb::Value;

class OrdensLotesEstacao : public EstacaoFixture {
protected:
    // The station of a line in production.
    TF_ImpressaoEtiquetas* estacao(double linha = 1) {
        configuraEstacao();
        TF_ImpressaoEtiquetas* f = abreEstacao(linha);
        f->B_ProducaoClick();
        return f;
    }
    // A product entered as product entry does: the order search, the product's details in the order found,
    // the slaughter-lot panel and the production lot.
    void entra(TF_ImpressaoEtiquetas* f, const QString& codigo) {
        f->Edit2Enter();
        f->Edit2->setText(codigo);
        f->estado.codigo_produto_new = codigo;
        f->LocalizaOrdemProducao(codigo);
        Query& d = f->Q_DetalhesProduto;
        d.Close();
        d.SetSQL(ConsultasProduto::SqlDetalhesProduto());
        d.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).SetAsFloat(f->Ordens().IdTabelaPcp());
        d.ParamByName(QStringLiteral("ID_ITEM_TABELA_PCP")).SetAsFloat(f->Ordens().IdItemTabelaPcp());
        d.ParamByName(QStringLiteral("CODIGO_PRODUTO")).SetAsString(codigo);
        d.ParamByName(QStringLiteral("ORIGEM")).SetAsString(f->estado.Origem);
        d.Open();
        f->AtualizaPainelLoteAbate();
        f->PreparaLoteAbateOrdem(f->Ordens().IdTabelaPcp());
        f->BuscaLote();
    }
    // The station and the login closed, this machine's station removed: the next case reads the line again.
    void fecha() {
        fechaEstacao();
        login_.reset();
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca_item"));
        exec(QStringLiteral("DELETE FROM zorva_pcp.parametro_balanca"));
    }
    static QStringList itens(const QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l;
    }
    static QStringList colunaGrade(QTableView* g, int coluna) {
        QStringList l;
        const QAbstractItemModel* m = g->model();
        for (int r = 0; m && r < m->rowCount(); ++r) l << m->index(r, coluna).data().toString();
        return l;
    }
    Value um(const QString& sql) {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? Value() : q.Fields(0).GetValue();
    }
    void caixa(int id, int produto, int ordem, int item, double peso, const QString& hora) {
        exec(QStringLiteral(
                 "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
                 "peso, id_tabela_pcp, id_item_tabela_pcp, producao, nome_terminal, data_etiqueta, "
                 "id_processo) VALUES (%1, '%2', %3, %4, %5, %6, 1, '%7', '%8', 1)")
                 .arg(id)
                 .arg(id, 9, 10, QLatin1Char('0'))
                 .arg(produto)
                 .arg(peso)
                 .arg(ordem)
                 .arg(item)
                 .arg(NomeEstacao(), QDate::currentDate().toString(Qt::ISODate) + u' ' + hora));
    }
    static QStringList textos(const MessageLog& log) {
        QStringList l;
        for (const MessageRequest& m : log.shown) l << m.text;
        return l;
    }
};

// Whether the operator chooses the order: the combo lists every candidate order of the product and is
// enabled, or only the first item by priority and is disabled.
TEST_P(OrdensLotesEstacao, TheOrderComboOffersWhatTheLineAllows) {
    struct Caso {
        int permite;
        bool habilitado;
        QStringList ordens;
    };
    for (const Caso& c :
         {Caso{0, false, {QStringLiteral("101 - OP DESOSSA DIÁRIA")}},
          Caso{1,
               true,
               {QStringLiteral("101 - OP DESOSSA DIÁRIA"), QStringLiteral("112 - OP DESOSSA PEÇAS")}}}) {
        SCOPED_TRACE(c.permite);
        comoDono(QStringLiteral("UPDATE zorva_pcp.linha_producao SET permite_selecionar_op = %1 WHERE "
                                "id_linha_producao = 1")
                     .arg(c.permite));
        MessageLog log;
        TF_ImpressaoEtiquetas* f = estacao();
        entra(f, QStringLiteral("1001"));
        EXPECT_EQ(itens(f->cmbPrioridadeOP), c.ordens);
        EXPECT_EQ(f->cmbPrioridadeOP->currentText(), QStringLiteral("101 - OP DESOSSA DIÁRIA"));
        EXPECT_EQ(f->cmbPrioridadeOP->isEnabled(), c.habilitado);
        EXPECT_DOUBLE_EQ(f->estado.vIdTabelaPcP, 101);
        EXPECT_DOUBLE_EQ(f->estado.generica, 0);
        EXPECT_EQ(textos(log), QStringList());
        fecha();
    }
}

// The same product again keeps the order the operator chose; another product rebuilds the list, which then
// shows its first order.
TEST_P(OrdensLotesEstacao, TheSameProductKeepsTheChosenOrderAnotherRebuildsTheList) {
    MessageLog log;
    TF_ImpressaoEtiquetas* f = estacao();
    entra(f, QStringLiteral("1001"));
    EXPECT_TRUE(f->Ordens().UltimaBusca().reconstruiu);
    Q_EMIT f->cmbPrioridadeOP->activated(1);  // the operator chooses the second order
    EXPECT_DOUBLE_EQ(f->Ordens().IdTabelaPcp(), 112);
    EXPECT_DOUBLE_EQ(f->Q_DetalhesProduto.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat(), 112)
        << "the product's details follow the order chosen";
    entra(f, QStringLiteral("1001"));
    EXPECT_FALSE(f->Ordens().UltimaBusca().reconstruiu);
    EXPECT_EQ(f->cmbPrioridadeOP->currentText(), QStringLiteral("112 - OP DESOSSA PEÇAS"));
    entra(f, QStringLiteral("1002"));
    EXPECT_TRUE(f->Ordens().UltimaBusca().reconstruiu);
    EXPECT_EQ(itens(f->cmbPrioridadeOP), (QStringList{QStringLiteral("101 - OP DESOSSA DIÁRIA"),
                                                      QStringLiteral("113 - OP DESOSSA EXPORTAÇÃO UE"),
                                                      QStringLiteral("115 - OP DESOSSA PROGRAMADA")}));
    EXPECT_EQ(f->cmbPrioridadeOP->currentText(), QStringLiteral("101 - OP DESOSSA DIÁRIA"));
    EXPECT_EQ(textos(log), QStringList());
}

// The day's order comes first, except on a line of type 'I', which follows the priority alone.
TEST_P(OrdensLotesEstacao, ALineOfTypeIFollowsThePriorityNotTheDaysOrder) {
    const QDate dia = RegrasOrdem::DiaProducaoAtual(1);
    exec(QStringLiteral("INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, "
                        "data_programacao, situacao, prioridade, codigo_empresa, operacao) VALUES (120, 1, "
                        "'OP DO DIA', '%1 00:00:00', 'A', 5, 1, 'PR')")
             .arg(dia.toString(Qt::ISODate)));
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, "
        "sequencial_produto, situacao, quantidade_produzir, prioridade_producao) VALUES (120, 120, "
        "1, 'A', 100, 1)"));
    comoDono(
        QStringLiteral("UPDATE zorva_rh.funcionario SET imprimir_etiq_industrializado = 1 WHERE username = "
                       "'OPERADOR'"));
    for (const auto& [tipo, ordem] :
         std::vector<std::pair<QString, double>>{{QStringLiteral("D"), 120}, {QStringLiteral("I"), 101}}) {
        SCOPED_TRACE(tipo.toStdString());
        comoDono(QStringLiteral(
                     "UPDATE zorva_pcp.linha_producao SET tipo_processo = '%1' WHERE id_linha_producao = 1")
                     .arg(tipo));
        MessageLog log;  // the line's origin has no lot of the operator's
        TF_ImpressaoEtiquetas* f = estacao();
        entra(f, QStringLiteral("1001"));
        EXPECT_DOUBLE_EQ(f->estado.vIdTabelaPcP, ordem);
        fecha();
    }
}

// The item in force is closed once its planned weight, or its planned count of boxes, is produced; the
// product then has no order any more.
TEST_P(OrdensLotesEstacao, AnItemProducedIsClosedAndTheProductHasNoOrderLeft) {
    struct Caso {
        const char* unidade;
        double planejado;
        std::vector<double> caixas;
        bool viaConfirmacao;
    };
    int id = 7000;
    for (const Caso& c : {Caso{"P", 50, {20, 30}, false}, Caso{"U", 2, {1, 1}, true}}) {
        SCOPED_TRACE(c.unidade);
        exec(QStringLiteral(
            "UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp IN (11, 13)"));
        exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'A', quantidade_produzir = %1, "
                            "tipo_unidade_medida = '%2' WHERE id_item_tabela_pcp = 1")
                 .arg(c.planejado)
                 .arg(QLatin1String(c.unidade)));
        exec(QStringLiteral("DELETE FROM zorva_pcp.lote_entrada"));
        MessageLog log;
        TF_ImpressaoEtiquetas* f = estacao();
        entra(f, QStringLiteral("1001"));
        ASSERT_DOUBLE_EQ(f->Ordens().IdItemTabelaPcp(), 1);
        caixa(++id, 1, 101, 1, c.caixas.front(), QStringLiteral("08:00:00"));
        f->VerificaQuantidadeProduzida();
        EXPECT_EQ(
            um(QStringLiteral("SELECT situacao FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = 1"))
                .toString(),
            QStringLiteral("A"))
            << "not yet";
        caixa(++id, 1, 101, 1, c.caixas.back(), QStringLiteral("08:01:00"));
        if (c.viaConfirmacao) {
            // The scale's confirmation checks it first (here without pressing the confirm button).
            f->CheckBox2->setChecked(false);
            f->estado.pesagem.contador_botao = 0;
            f->DisparaConfirmacaoPesagem();
        } else {
            f->VerificaQuantidadeProduzida();
        }
        EXPECT_EQ(
            um(QStringLiteral("SELECT situacao FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = 1"))
                .toString(),
            QStringLiteral("C"));
        EXPECT_EQ(textos(log), QStringList());
        // Back in the product field the product's order is looked for again.
        f->Edit2Enter();
        EXPECT_EQ(textos(log),
                  QStringList{QStringLiteral("Não existe Ordem de Produção ativa para o Produto 1001!")});
        EXPECT_FALSE(f->Edit2->isEnabled()) << "the station waits for another product";
        fecha();
    }
}

// The process grid counts boxes (none for an item without boxes), keeps the product chosen when it is sorted
// again, sorts by the weight produced, and a click enters its product.
TEST_P(OrdensLotesEstacao, TheProcessGridKeepsItsRowAndSortsByMostProduced) {
    exec(
        QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET id_processo = 1, quantidade_produzir = 100, "
                       "tipo_unidade_medida = 'P' WHERE id_item_tabela_pcp = 5"));
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, "
        "sequencial_produto, situacao, quantidade_produzir, prioridade_producao, tipo_unidade_medida, "
        "id_processo) VALUES (501, 106, 2, 'A', 100, 2, 'P', 1)"));
    caixa(601, 2, 106, 501, 20.25, QStringLiteral("08:00:00"));
    caixa(602, 2, 106, 501, 30, QStringLiteral("08:01:00"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = estacao(6);
    ASSERT_FALSE(f->pnlProcesso->isHidden());
    ASSERT_DOUBLE_EQ(login().IdProcesso(), 1);
    entra(f, QStringLiteral("1001"));
    ASSERT_DOUBLE_EQ(f->Ordens().IdTabelaPcp(), 106);
    f->cmbItens->setCurrentIndex(0);
    f->cmbClassificar->setCurrentIndex(0);
    Q_EMIT f->cmbClassificar->activated(0);
    QTableView* g = f->ctrlProdutos;
    EXPECT_EQ(colunaGrade(g, 1), (QStringList{QStringLiteral("1002"), QStringLiteral("1001")}));
    EXPECT_EQ(colunaGrade(g, 2), (QStringList{QStringLiteral("2 CX"), QStringLiteral("0 CX")}));
    // The operator is on the rump cap; the grid sorted by the most produced keeps it.
    g->setCurrentIndex(g->model()->index(1, 0));
    EXPECT_EQ(f->txtPercentual->text(), QStringLiteral("0,0 / 100,0 KG"));
    f->cmbClassificar->setCurrentIndex(1);
    Q_EMIT f->cmbClassificar->activated(1);
    EXPECT_EQ(colunaGrade(g, 1), (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
    f->cmbClassificar->setCurrentIndex(2);
    Q_EMIT f->cmbClassificar->activated(2);
    EXPECT_EQ(colunaGrade(g, 1), (QStringList{QStringLiteral("1002"), QStringLiteral("1001")}));
    EXPECT_EQ(g->currentIndex().row(), 1) << "the rump cap stays chosen";
    EXPECT_EQ(f->Ordens().Q_SaldoProducao.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString(),
              QStringLiteral("1001"));
    // A click on the striploin enters it.
    g->setCurrentIndex(g->model()->index(0, 0));
    Q_EMIT g->clicked(g->model()->index(0, 0));
    EXPECT_EQ(f->Edit2->text(), QStringLiteral("1002"));
}

// The summary lists this terminal's boxes of the order, newest first, weights with three decimals; a box
// just printed is shown on top without being read from the database.
TEST_P(OrdensLotesEstacao, TheSummaryShowsTheOrdersBoxesAndTheBoxJustPrinted) {
    caixa(801, 1, 101, 1, 1234.5, QStringLiteral("08:00:00"));
    caixa(802, 2, 101, 2, 25.2, QStringLiteral("09:30:00"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = estacao();
    entra(f, QStringLiteral("1001"));
    QTableView* g = f->DBCtrlGrid1;
    EXPECT_EQ(colunaGrade(g, 0), (QStringList{QStringLiteral("000000802"), QStringLiteral("000000801")}));
    EXPECT_EQ(colunaGrade(g, 1), (QStringList{QStringLiteral("25.200"), QStringLiteral("1,234.500")}));
    EXPECT_EQ(colunaGrade(g, 2), (QStringList{QStringLiteral("09:30"), QStringLiteral("08:00")}));
    f->Ordens().InsereResumoLocal(Value(), QStringLiteral("1001"), QStringLiteral("10:00"),
                                  QStringLiteral("000000803"), 20.1);
    EXPECT_EQ(colunaGrade(g, 0).front(), QStringLiteral("000000803"));
    EXPECT_EQ(colunaGrade(g, 1).front(), QStringLiteral("20.100"));
    EXPECT_EQ(um(QStringLiteral("SELECT count(*) FROM zorva_pcp.lote_entrada")).toInt(), 2);
}

// The production lot: a scheduled order's item brings its own lot; a generic order (no order in the list)
// takes the operation's lot.
TEST_P(OrdensLotesEstacao, TheProductionLotOfTheItemOrOfTheOperation) {
    exec(QStringLiteral(
        "UPDATE zorva_pcp.item_tabela_pcp SET id_parametro_lote = 13 WHERE id_item_tabela_pcp = 1"));
    const QString operacao =
        um(QStringLiteral(
               "SELECT min(t.numero_lote) FROM zorva_pcp.parametro_lote t JOIN "
               "zorva_pcp.parametro_lote_usuario u "
               "ON u.id_parametro_lote = t.id_parametro_lote WHERE t.codigo_empresa = 1 AND t.origem = 'P' "
               "AND t.operacao = 'PR' AND u.usuario = 'OPERADOR'"))
            .toString();
    ASSERT_NE(operacao, QStringLiteral("4723"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = estacao();
    entra(f, QStringLiteral("1001"));
    EXPECT_EQ(f->Label22->text(), QStringLiteral("4723")) << "the order item's lot";
    EXPECT_EQ(f->Label16->text(), QStringLiteral("LOTE EXPORTAÇÃO UE"));
    EXPECT_DOUBLE_EQ(f->estado.parametro_lote.toDouble(), 13);
    // Only the generic order has the product now.
    exec(QStringLiteral(
        "UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp IN (1, 13)"));
    entra(f, QStringLiteral("1002"));
    entra(f, QStringLiteral("1001"));
    EXPECT_DOUBLE_EQ(f->estado.generica, 1);
    EXPECT_DOUBLE_EQ(f->estado.vIdTabelaPcP, 111);
    EXPECT_EQ(f->Label22->text(), operacao) << "the operation's lot";
    EXPECT_EQ(textos(log), QStringList());
}

// The lot dialog: who may open it, a lot of another origin refused even when the user may use it, Cancel
// leaving the lot as it was, OK putting the operator's lot in force until B_Lote is clicked again.
TEST_P(OrdensLotesEstacao, TheLotDialogAndTheOperatorsLot) {
    using Acao = std::function<void(TF_ImpressaoEtiquetasAlteraLote*)>;
    struct Caso {
        const char* nome;
        int permite, senha;
        bool abreDialogo;
        Acao acao;
        QStringList mensagens;
        QString lote;
        bool doOperador;
    };
    const QString semPermissao =
        QStringLiteral("O usuário \"OPERADOR\" não possui permissão para alterar o lote!");
    const QString invalido = QStringLiteral("Lote inválido ou não permitido para o usuário!");
    const std::vector<Caso> casos = {
        {"no right", 0, 0, false, {}, {semPermissao}, QStringLiteral("4711"), false},
        {"release login cancelled", 1, 1, false, {}, {}, QStringLiteral("4711"), false},
        {"a lot of another origin, then cancel",
         1,
         0,
         true,
         [](TF_ImpressaoEtiquetasAlteraLote* d) {
             d->Edit1->setText(QStringLiteral("4716"));
             d->SpeedButton2->click();
             EXPECT_TRUE(d->isVisible()) << "OK does not close on a refused lot";
             d->SpeedButton1->click();
         },
         {invalido},
         QStringLiteral("4711"),
         false},
        {"a good lot, then cancel",
         1,
         0,
         true,
         [](TF_ImpressaoEtiquetasAlteraLote* d) {
             d->Edit1->setText(QStringLiteral("4723"));
             EXPECT_TRUE(d->ValidaLote());
             EXPECT_EQ(d->Label16->text(), QStringLiteral("LOTE EXPORTAÇÃO UE"));
             d->SpeedButton1->click();
         },
         {},
         QStringLiteral("4711"),
         false},
        {"F3 offers the station's lots of the user",
         1,
         0,
         true,
         [](TF_ImpressaoEtiquetasAlteraLote* d) {
             QStringList oferecidos;
             {
                 OnNextModal pesquisa([&oferecidos](QWidget* w) {
                     auto* p = qobject_cast<TF_PesquisaGlobal5*>(w);
                     ASSERT_NE(p, nullptr);
                     Query* q = p->Query();
                     for (int r = 0; r < q->RecordCount(); ++r) oferecidos << q->RowValue(r, 0).toString();
                     const int linha = static_cast<int>(oferecidos.indexOf(QStringLiteral("4723")));
                     ASSERT_GE(linha, 0);
                     p->DBGrid1->setCurrentIndex(p->DBGrid1->model()->index(linha, 0));
                     p->accept();
                 });
                 QTest::keyClick(d->Edit1, Qt::Key_F3);
             }
             EXPECT_FALSE(oferecidos.contains(QStringLiteral("4716"))) << "another origin";
             EXPECT_FALSE(oferecidos.contains(QStringLiteral("4721"))) << "not the user's";
             EXPECT_EQ(d->Edit1->text(), QStringLiteral("4723"));
             EXPECT_EQ(d->Label16->text(), QStringLiteral("LOTE EXPORTAÇÃO UE")) << "checked at once";
             d->SpeedButton1->click();
         },
         {},
         QStringLiteral("4711"),
         false},
        {"a good lot, OK",
         1,
         0,
         true,
         [](TF_ImpressaoEtiquetasAlteraLote* d) {
             d->Edit1->setText(QStringLiteral("4723"));
             d->SpeedButton2->click();
         },
         {},
         QStringLiteral("4723"),
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        comoDono(QStringLiteral("UPDATE zorva_rh.funcionario SET permite_alterar_lote_imp_eqta = %1, "
                                "solicita_senha_altera_lote = %2 WHERE username = 'OPERADOR'")
                     .arg(c.permite)
                     .arg(c.senha));
        TF_ImpressaoEtiquetas* f = estacao();
        entra(f, QStringLiteral("1001"));
        ASSERT_EQ(f->Label22->text(), QStringLiteral("4711"));
        MessageLog log;
        QString aberto;
        {
            std::optional<OnNextModal> modal;
            if (c.abreDialogo || c.senha == 1)
                modal.emplace([&](QWidget* w) {
                    aberto = w->objectName();
                    if (auto* d = qobject_cast<TF_ImpressaoEtiquetasAlteraLote*>(w); d && c.acao) c.acao(d);
                    if (auto* l = qobject_cast<TF_LoginLiberacaoPesagemDesossa*>(w)) l->reject();
                });
            f->B_Lote->click();
        }
        if (c.abreDialogo) {
            EXPECT_EQ(aberto, QStringLiteral("F_ImpressaoEtiquetasAlteraLote"));
        } else if (c.senha == 1) {
            EXPECT_EQ(aberto, QStringLiteral("F_LoginLiberacaoPesagemDesossa"));
        }
        EXPECT_EQ(textos(log), c.mensagens);
        EXPECT_EQ(f->Label22->text(), c.lote);
        EXPECT_EQ(f->estado.gerandoCaixaEmLoteEspecificadoPeloUsuario, c.doOperador);
        if (c.doOperador) {
            EXPECT_EQ(f->B_Lote->text(), QStringLiteral("<Alt+F9> Voltar Lote"));
            f->BuscaLote();  // the next box keeps the operator's lot
            EXPECT_EQ(f->Label22->text(), QStringLiteral("4723"));
            f->B_Lote->click();
            EXPECT_EQ(f->B_Lote->text(), QStringLiteral("<Alt+F9> Lote"));
            EXPECT_EQ(f->Label22->text(), QStringLiteral("4711")) << "back to the automatic lot";
        }
        EXPECT_TRUE(f->estado.pesagemAtiva || !c.abreDialogo);
        fecha();
    }
}

// Whether the export order's slaughter-lot panel shows: the order asks for lots and, on a line that follows
// the destination, the sales order's destination wants them.
TEST_P(OrdensLotesEstacao, TheDestinationCanHideTheSlaughterLotPanel) {
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp = 2"));
    struct Caso {
        int segueDestino, ordemVenda;
        bool painel;
    };
    for (const Caso& c : {Caso{0, 2, true}, Caso{1, 1, true}, Caso{1, 2, false}}) {
        SCOPED_TRACE(c.segueDestino * 10 + c.ordemVenda);
        comoDono(
            QStringLiteral("UPDATE zorva_pcp.linha_producao SET lote_abate_etiqueta_op_destino = %1 WHERE "
                           "id_linha_producao = 1")
                .arg(c.segueDestino));
        exec(QStringLiteral(
                 "UPDATE zorva_pcp.item_tabela_pcp SET id_ordem_venda = %1 WHERE id_item_tabela_pcp = 14")
                 .arg(c.ordemVenda));
        MessageLog log;
        TF_ImpressaoEtiquetas* f = estacao();
        entra(f, QStringLiteral("1002"));
        ASSERT_DOUBLE_EQ(f->Ordens().IdTabelaPcp(), 113);
        EXPECT_EQ(!f->pnlLoteAbate->isHidden(), c.painel);
        EXPECT_EQ(!f->pnlResumoLote->isHidden(), c.painel);
        EXPECT_EQ(f->AdrockSpinEdit1->isReadOnly(), c.painel) << "the pieces are the lots' sum";
        fecha();
    }
}

// Slaughter lots typed for the export order: a lot that is not its raw material is refused, a lot registered
// twice takes the highest number, 0 pieces pass unchecked, editing 10 to 12 pieces out of 30 gives 32, and
// deleting a row leaves the sum of the others; F5 confirms the lots and gives the weighing back.
TEST_P(OrdensLotesEstacao, TypingStoringAndConfirmingSlaughterLots) {
    exec(QStringLiteral("UPDATE zorva_pcp.item_tabela_pcp SET situacao = 'C' WHERE id_item_tabela_pcp = 2"));
    MessageLog log;
    TF_ImpressaoEtiquetas* f = estacao();
    entra(f, QStringLiteral("1002"));
    ASSERT_DOUBLE_EQ(f->Ordens().IdTabelaPcp(), 113);
    ASSERT_FALSE(f->pnlLoteAbate->isHidden());
    RegrasLote::LotesAbate& abate = f->Lotes().Abate();
    Query& q = abate.Q_LoteAbate;
    auto digita = [f](const QString& numero, const QString& pecas) {
        f->dbeNumeroLote->setFocus();
        f->dbeNumeroLote->selectAll();
        QTest::keyClicks(f->dbeNumeroLote, numero);
        QTest::keyClick(f->dbeNumeroLote, Qt::Key_Return);
        f->dbeQuantidadePecas->selectAll();
        QTest::keyClicks(f->dbeQuantidadePecas, pecas);
        QTest::keyClick(f->dbeQuantidadePecas, Qt::Key_Return);
    };
    f->dbeNumeroLote->setFocus();
    EXPECT_FALSE(f->estado.pesagemAtiva) << "no weight while the lots are typed";
    EXPECT_TRUE(f->b_confirmaLote->isEnabled());
    // Lot 7 is not raw material of the order: refused, the values stay for correction.
    digita(QStringLiteral("7"), QStringLiteral("10"));
    EXPECT_EQ(textos(log),
              QStringList{QStringLiteral("Lote de Abate 7 não informado na Matéria-Prima da OP!")});
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(f->dbeNumeroLote->text(), QStringLiteral("7"));
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 0);
    // Registered twice: the highest number.
    exec(
        QStringLiteral("INSERT INTO zorva_pec.lote_abate (id_lote_abate, numero_lote, sequencia) VALUES (70, "
                       "700, 7), (71, 710, 7)"));
    exec(
        QStringLiteral("INSERT INTO zorva_pcp.ordem_producao_lote (id_ordem_producao, id_lote_abate) VALUES "
                       "(3, 70), (3, 71)"));
    QTest::keyClick(f->dbeQuantidadePecas, Qt::Key_Return);
    ASSERT_EQ(q.RecordCount(), 1) << "stored, and a new row begun";
    EXPECT_EQ(q.GetState(), Query::State::Insert);
    EXPECT_DOUBLE_EQ(q.RowValue(0, q.FieldByName(QStringLiteral("ID_LOTE_ABATE")).Index()).toDouble(), 71);
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 10);
    // 0 pieces: stored without a check and without a lot.
    digita(QStringLiteral("9"), QStringLiteral("0"));
    EXPECT_TRUE(q.RowValue(1, q.FieldByName(QStringLiteral("ID_LOTE_ABATE")).Index()).isNull());
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 10);
    digita(QStringLiteral("3"), QStringLiteral("20"));
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 30);
    // Back to the first row: 10 becomes 12.
    for (int i = 0; i < 3; ++i) QTest::keyClick(f->dbeQuantidadePecas, Qt::Key_Up);
    ASSERT_EQ(f->dbeQuantidadePecas->text(), QStringLiteral("10"));
    f->dbeQuantidadePecas->selectAll();
    QTest::keyClicks(f->dbeQuantidadePecas, QStringLiteral("12"));
    QTest::keyClick(f->dbeQuantidadePecas, Qt::Key_Down);
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 32);
    // Deleting it leaves the others' sum.
    QTest::keyClick(f->dbeQuantidadePecas, Qt::Key_Up);
    ASSERT_EQ(f->dbeQuantidadePecas->text(), QStringLiteral("12"));
    QTest::keyClick(f->dbeQuantidadePecas, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 20);
    // F5 confirms the lots: the weighing goes on.
    f->b_confirmaLote->click();
    EXPECT_TRUE(f->estado.pesagemAtiva);
    EXPECT_FALSE(f->b_confirmaLote->isEnabled());
    EXPECT_EQ(f->AdrockSpinEdit1->value(), 20);
    EXPECT_EQ(textos(log).size(), 1);
}

INSTANTIATE_BOTH_BACKENDS(OrdensLotesEstacao);
