// The lots of a box: the production lot the station chooses (for the order item or the operation), the lot
// the operator gives, the slaughter lots checked against the order's raw material and the piece count they
// make; on the demo plant, on both backends.

#include "ModuleFixture.h"

#include "RegrasLote.h"
#include "db/Database.h"

#include <algorithm>
#include <functional>

using namespace RegrasLote;
using zdb::Query;
using zdb::Value;

namespace {
using Binds = std::vector<std::pair<QString, Value>>;
}

// Fixture for the lot tests; each TEST_P runs once per backend through INSTANTIATE_BOTH_BACKENDS,
// and the helpers below build station inputs, slaughter lots and typed grid rows on the demo data.
class Lotes : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        // The company is set only when the base fixture's setup neither skipped nor failed
        // fatally, so a skipped backend stops here.
        if (IsSkipped() || HasFatalFailure()) return;
        // The demo lots belong to company 1; AplicaLoteProducao with company 2 finds nothing for
        // lot 4711.
        DataModule_Library->SetEmpresa(1);
    }
    // Runs one query with named binds and returns the first column of the first row, used to read
    // a single stored value such as an order item's lot parameter.
    Value um(const QString& sql, const Binds& binds = {}) {
        Query q(&DataModule_Library->Database1);
        q.SetSQL(sql);
        for (const auto& [n, v] : binds) q.ParamByName(n).SetValue(v);
        q.Open();
        // An empty result gives a null Value instead of reading a field of a missing row.
        return q.IsEmpty() ? Value() : q.Fields(0).GetValue();
    }
    // The deboning station of the demo operator on an order item.
    EntradaBuscaLote deboning(double ordem, double item) {
        // The defaults here are the case that finds the order item's lot; each test case changes
        // one or two fields from this starting point.
        EntradaBuscaLote e;
        e.codigoEmpresa = 1;
        e.origem = QStringLiteral("P");
        e.operacao = QStringLiteral("PR");
        e.usuario = QStringLiteral("OPERADOR");
        // An order of 0 stands for no order; the cases below set it to 0 to take the operation's
        // lot instead.
        e.idTabelaPcpAtual = ordem;
        e.detalhesAbertos = true;
        e.textoProduto = QStringLiteral("1002");
        e.idTabelaPcpDetalhes = Value(ordem);
        e.idItemTabelaPcpDetalhes = Value(item);
        return e;
    }
    // A slaughter lot and its registration as raw material of an order's production order.
    void loteAbate(int id, int numero, int sequencia, int ordemProducao = 3) {
        // The ids are ints formatted into the statement, so no quoting is involved.
        exec(QStringLiteral("INSERT INTO zorva_pec.lote_abate (id_lote_abate, numero_lote, sequencia) VALUES "
                            "(%1, %2, %3)")
                 .arg(id)
                 .arg(numero)
                 .arg(sequencia));
        // Production order 3 is the default because the tests treat its lots as raw material of
        // PCP table 113; lot 19 below, linked to order 1, is not picked for that table.
        exec(QStringLiteral("INSERT INTO zorva_pcp.ordem_producao_lote (id_ordem_producao, id_lote_abate) "
                            "VALUES (%1, %2)")
                 .arg(ordemProducao)
                 .arg(id));
    }
    // Types a row into the slaughter-lot grid and stores it.
    LotesAbate::Gravacao digita(LotesAbate& l, const Value& sequencia, const Value& pecas,
                                double ordem = 113) {
        // Append leaves the new row in Insert state; Grava either stores it or leaves it in Insert
        // for correction, as the checks in ASlaughterLotMustBeRawMaterialOfTheOrder expect.
        l.Q_LoteAbate.Append();
        l.Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA")).SetValue(sequencia);
        l.Q_LoteAbate.FieldByName(QStringLiteral("QUANTIDADE_PECA")).SetValue(pecas);
        return l.Grava(ordem);
    }
};

// Each case starts from deboning(101, 2), applies its change and checks the chosen lot: order 101
// item 2 yields the item's lot 4723, order 111 item 12 and every case without order details fall
// back to the operation's lot 4711, and origin M yields 4712.
TEST_P(Lotes, TheLotForTheOrderItemOrTheOperation) {
    struct Caso {
        const char* nome;
        std::function<void(EntradaBuscaLote&)> ajusta;
        bool buscou, doItem;
        const char* numero;
        const char* descricao;
    };
    const std::vector<Caso> casos = {
        {"scheduled order: the item's lot", [](EntradaBuscaLote&) {}, true, true, "4723",
         "LOTE EXPORTAÇÃO UE"},
        {"generic order: the operation's lot",
         [](EntradaBuscaLote& e) {
             e.idTabelaPcpAtual = 111;
             e.idTabelaPcpDetalhes = Value(111);
             e.idItemTabelaPcpDetalhes = Value(12);
         },
         true, false, "4711", "LOTE DESOSSA"},
        {"no order", [](EntradaBuscaLote& e) { e.idTabelaPcpAtual = 0; }, true, false, "4711",
         "LOTE DESOSSA"},
        {"no product details", [](EntradaBuscaLote& e) { e.detalhesAbertos = false; }, true, false, "4711",
         "LOTE DESOSSA"},
        {"no product typed", [](EntradaBuscaLote& e) { e.textoProduto.clear(); }, true, false, "4711",
         "LOTE DESOSSA"},
        {"offal station",
         [](EntradaBuscaLote& e) {
             e.idTabelaPcpAtual = 0;
             e.origem = QStringLiteral("M");
         },
         true, false, "4712", "LOTE MIÚDOS"},
        {"the operator's lot in force",
         [](EntradaBuscaLote& e) { e.gerandoCaixaEmLoteEspecificadoPeloUsuario = true; }, false, false, "",
         ""},
    };
    // SCOPED_TRACE names the case in any failure, since every case shares the same assertions.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EntradaBuscaLote e = deboning(101, 2);
        c.ajusta(e);
        const LoteEscolhido l = BuscaLote(e);
        EXPECT_EQ(l.buscou, c.buscou);
        // The colour depends only on whether a search ran: Automatico when it did, Operador when
        // the operator's lot is in force.
        EXPECT_EQ(l.cor, c.buscou ? CorLote::Automatico : CorLote::Operador);
        EXPECT_EQ(l.doItemDaOrdem, c.doItem);
        // Found always equals searched here, and no case produces a message, so a search that runs
        // always finds a lot.
        EXPECT_EQ(l.encontrado, c.buscou);
        EXPECT_EQ(l.numeroLote, QString::fromLatin1(c.numero));
        EXPECT_EQ(l.descricao, QString::fromUtf8(c.descricao));
        // operacao_lote carries the input's operation PR only when a search ran; the operator's
        // case leaves it empty.
        EXPECT_EQ(l.operacao_lote, c.buscou ? QStringLiteral("PR") : QString());
        EXPECT_TRUE(l.mensagem.isEmpty());
    }
}

// The user is compared as a name: a name that would match as a pattern finds nothing.
TEST_P(Lotes, AUserNameIsNoPattern) {
    // The pairs cover the user search both without an order (0) and through order 101's item,
    // since the two take different routes to the lot.
    struct Caso {
        const char* usuario;
        double ordem;
        bool encontrado;
    };
    for (const Caso& c : {Caso{"OPERADOR", 0, true}, Caso{"OPERADO_", 0, false}, Caso{"%", 0, false},
                          Caso{"OPERADOR", 101, true}, Caso{"%", 101, false}, Caso{"OPER%", 101, false}}) {
        SCOPED_TRACE(std::string(c.usuario) + (c.ordem != 0 ? " on the order item" : ""));
        EntradaBuscaLote e = deboning(c.ordem, 2);
        e.usuario = QString::fromLatin1(c.usuario);
        const LoteEscolhido l = BuscaLote(e);
        EXPECT_EQ(l.encontrado, c.encontrado);
        // Only refused lookups are checked for the message and an empty number; found ones need
        // just the flag.
        if (!c.encontrado) {
            EXPECT_EQ(l.mensagem,
                      QStringLiteral("Lote não cadastrado nos lotes de produção para este tipo de operação "
                                     "ou usuário sem permissão para o mesmo!"));
            EXPECT_TRUE(l.numeroLote.isEmpty());
        }
    }
    // The lot dialog's search and checks too.
    EXPECT_FALSE(ValidaLoteDigitado(QStringLiteral("4711"), 1, QStringLiteral("P"), QStringLiteral("PR"),
                                    QStringLiteral("OPERADO%"))
                     .valido);
    EXPECT_FALSE(
        ConfirmaAlteracaoLote(QStringLiteral("%"), 1, QStringLiteral("4711"), false, 101, Value(2)).valido);
}

// AplicaLoteProducao turns a lot number into its parameter id and check flags: 4721 is a leftover
// lot with no piece-count or weight check, 4722 reclassifies, and an unknown number yields "Lote
// inválido!".
TEST_P(Lotes, TheRulesOfTheLotShown) {
    struct Caso {
        const char* numero;
        bool aplicado;
        double id, validaQtde, sobra;
        bool validaPeso, reclassifica;
        const char* descricao;
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"4711", true, 1, 1, 0, true, false, "LOTE DESOSSA", ""},
        {"4723", true, 13, 1, 0, true, false, "LOTE EXPORTAÇÃO UE", ""},
        {"4721", true, 11, 0, 1, false, false, "LOTE DESOSSA SOBRA", ""},
        {"4722", true, 12, 0, 0, true, true, "LOTE RECLASSIFICAÇÃO", ""},
        {"9999", false, 0, 0, 0, false, false, "", "Lote inválido!"},
        {"0", false, 0, 0, 0, false, false, "", ""},
        {"", false, 0, 0, 0, false, false, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.numero);
        const RegrasLoteProducao r = AplicaLoteProducao(QString::fromLatin1(c.numero), 1);
        EXPECT_EQ(r.aplicado, c.aplicado);
        EXPECT_EQ(r.parametro_lote, c.id);
        EXPECT_EQ(r.valida_qtde_peca, c.validaQtde);
        EXPECT_EQ(r.loteSobra, c.sobra);
        EXPECT_EQ(r.validaPesoMinimoMaximo, c.validaPeso);
        EXPECT_EQ(r.reclassifica, c.reclassifica);
        EXPECT_EQ(r.descricao, QString::fromUtf8(c.descricao));
        EXPECT_EQ(r.mensagem, QString::fromUtf8(c.mensagem));
    }
    EXPECT_FALSE(AplicaLoteProducao(QStringLiteral("4711"), 2).aplicado) << "another company's lot";
}

// A typed lot is valid only when it exists for the company, its origin matches the station's, its
// operation is PR and the user is allowed; 4712 fails at origin P but passes at origin M for the
// same user.
TEST_P(Lotes, TheLotDialogTakesOnlyTheStationsLotsAllowedToTheUser) {
    struct Caso {
        const char* nome;
        const char* numero;
        const char* origem;
        const char* usuario;
        bool valido;
    };
    // Empty text is read as lot 0 and letters make the text no number; both give the same refusal
    // message as a lot the user may not use.
    const std::vector<Caso> casos = {
        {"deboning lot", "4711", "P", "OPERADOR", true},
        {"a lot of another origin, though allowed to the user", "4712", "P", "OPERADOR", false},
        {"the same lot at its own origin", "4712", "M", "OPERADOR", true},
        {"a lot of another operation", "4722", "P", "SUPERVISOR", false},
        {"a lot not allowed to the user", "4721", "P", "OPERADOR", false},
        {"the same lot for its user", "4721", "P", "SUPERVISOR", true},
        {"empty: lot 0", "", "P", "OPERADOR", false},
        {"not a number", "47A1", "P", "OPERADOR", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const LoteDigitado l =
            ValidaLoteDigitado(QString::fromLatin1(c.numero), 1, QString::fromLatin1(c.origem),
                               QStringLiteral("PR"), QString::fromLatin1(c.usuario));
        EXPECT_EQ(l.valido, c.valido);
        if (c.valido) {
            EXPECT_EQ(l.numeroLote, QString::fromLatin1(c.numero));
            EXPECT_FALSE(l.descricao.isEmpty());
            // A valid lot must carry a positive parameter id, which ConfirmaAlteracaoLote later
            // writes into the order item.
            EXPECT_GT(l.parametro_lote, 0);
        } else {
            EXPECT_EQ(l.mensagem, QStringLiteral("Lote inválido ou não permitido para o usuário!"));
        }
    }
}

// Every value of the lot search is a bind: a value with quotes cannot change the statement.
TEST_P(Lotes, TheLotSearchBindsItsValues) {
    struct Caso {
        const char* origem;
        const char* usuario;
        std::vector<double> lotes;
    };
    // Values holding quotes or a lone % must return no rows; OPERADOR sees 4711, 4717 and 4723,
    // and SUPERVISOR also sees 4721.
    const std::vector<Caso> casos = {
        {"P", "OPERADOR", {4711, 4717, 4723}},
        {"P", "SUPERVISOR", {4711, 4717, 4721, 4723}},
        {"P' OR '1'='1", "OPERADOR", {}},
        {"P", "X' OR u.usuario LIKE '%", {}},
        {"P", "%", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.origem) + " / " + c.usuario);
        const PesquisaLote p = SqlPesquisaLote(1, QString::fromLatin1(c.origem), QStringLiteral("PR"),
                                               QString::fromLatin1(c.usuario));
        // Because "%" is one of the users, this check also requires the SQL text to contain no %
        // sign at all.
        EXPECT_FALSE(p.sql.contains(QString::fromLatin1(c.usuario)));
        EXPECT_FALSE(p.sql.contains(QStringLiteral("'P'")));
        EXPECT_FALSE(p.sql.contains(QStringLiteral("LIKE"), Qt::CaseInsensitive));
        Query q(&DataModule_Library->Database1);
        // Wrapping the statement as a subquery ordered by its first column gives both backends the
        // same row order for the vector comparison.
        q.SetSQL(QStringLiteral("SELECT * FROM (") + p.sql + QStringLiteral(") x ORDER BY 1"));
        for (const auto& [n, v] : p.parametros) q.ParamByName(n).SetValue(v);
        q.Open();
        std::vector<double> lotes;
        for (q.First(); !q.Eof(); q.Next()) lotes.push_back(q.Fields(0).AsFloat());
        EXPECT_EQ(lotes, c.lotes);
        // The column captions are checked only when rows came back.
        if (!q.IsEmpty()) {
            EXPECT_EQ(q.FieldNames(),
                      (QStringList{QStringLiteral("Número do Lote"), QStringLiteral("Descrição")}));
        }
    }
}

// Unknown users and wildcard names both give SemFuncionario, so the employee lookup compares the
// name exactly.
TEST_P(Lotes, WhoMayChangeTheLot) {
    EXPECT_EQ(PermissaoAlterarLote(QStringLiteral("OPERADOR")), PermissaoLote::PedeSenha);
    EXPECT_EQ(PermissaoAlterarLote(QStringLiteral("SUPERVISOR")), PermissaoLote::Permitida);
    EXPECT_EQ(PermissaoAlterarLote(QStringLiteral("NINGUEM")), PermissaoLote::SemFuncionario);
    EXPECT_EQ(PermissaoAlterarLote(QStringLiteral("OPERADO_")), PermissaoLote::SemFuncionario);
    // After the flag is cleared, OPERADOR moves from PedeSenha to Recusada.
    exec(QStringLiteral(
        "UPDATE zorva_rh.funcionario SET permite_alterar_lote_imp_eqta = 0 WHERE username = 'OPERADOR'"));
    EXPECT_EQ(PermissaoAlterarLote(QStringLiteral("OPERADOR")), PermissaoLote::Recusada);
    EXPECT_EQ(Textos::UsuarioSemPermissao(QStringLiteral("OPERADOR")),
              QStringLiteral("O usuário \"OPERADOR\" não possui permissão para alterar o lote!"));
    // The release login's user.
    EXPECT_FALSE(UsuarioPodeAlterarLote(QStringLiteral("OPERADOR")));
    // Lowercase "supervisor" is accepted while "%" is not, so the release login's check ignores
    // case but treats no character as a wildcard.
    EXPECT_TRUE(UsuarioPodeAlterarLote(QStringLiteral("supervisor")));
    EXPECT_FALSE(UsuarioPodeAlterarLote(QStringLiteral("%")));
}

// Confirms the dialog first for the next boxes only and then for good, reading item 2 of order 101
// after each step.
TEST_P(Lotes, ConfirmingTheLotDialog) {
    const QString item2 = QStringLiteral(
        "SELECT id_parametro_lote FROM zorva_pcp.item_tabela_pcp WHERE id_item_tabela_pcp = 2");
    // For the next boxes only.
    AlteracaoLote a =
        ConfirmaAlteracaoLote(QStringLiteral("OPERADOR"), 1, QStringLiteral("4711"), false, 101, Value(2));
    EXPECT_TRUE(a.valido);
    EXPECT_TRUE(a.aplica);
    EXPECT_TRUE(a.loteDoOperador);
    EXPECT_FALSE(a.gravadoNaOrdem);
    // 13 is lot 4723's parameter id, so a confirmation that is not final leaves the order item
    // untouched.
    EXPECT_EQ(um(item2).toInt(), 13);
    // For good: into the order item.
    a = ConfirmaAlteracaoLote(QStringLiteral("OPERADOR"), 1, QStringLiteral("4711"), true, 101, Value(2));
    EXPECT_TRUE(a.gravadoNaOrdem);
    EXPECT_FALSE(a.loteDoOperador);
    EXPECT_TRUE(a.mensagem.isEmpty());
    // The final confirmation wrote 4711's parameter id 1 into item 2, which BuscaLote then reads
    // back as the item's lot.
    EXPECT_EQ(um(item2).toInt(), 1);
    // Then the automatic choice finds it through the order item.
    EXPECT_EQ(BuscaLote(deboning(101, 2)).numeroLote, QStringLiteral("4711"));
    // For good without an order.
    a = ConfirmaAlteracaoLote(QStringLiteral("OPERADOR"), 13, QStringLiteral("4723"), true, 0, Value(2));
    EXPECT_FALSE(a.gravadoNaOrdem);
    EXPECT_EQ(a.mensagem,
              QStringLiteral(
                  "O Lote não pode ser definitivo porque ainda não foi localizada a Ordem de Produção!"));
    // A lot the user may not use.
    a = ConfirmaAlteracaoLote(QStringLiteral("OPERADOR"), 11, QStringLiteral("4721"), false, 101, Value(2));
    EXPECT_FALSE(a.valido);
    EXPECT_FALSE(a.loteDoOperador);
    EXPECT_EQ(a.mensagem,
              QStringLiteral("Lote inexistente ou não permitido para o usuário! Verifique se está cadastrado "
                             "nos lotes de produção ou se o usuário possui permissão para o mesmo!"));
}

TEST_P(Lotes, TheDestinationDecidesWhetherTheLotPanelShows) {
    // The home market's labels carry the slaughter lot here.
    exec(QStringLiteral(
        "UPDATE zorva_pec.destino_abate SET lote_abate_testeira = 1 WHERE id_destino_abate = 1"));
    struct Caso {
        const char* nome;
        bool detalhes;
        Value loteAbate, segueDestino, ordemVenda;
        bool exigido;
    };
    // No product details or a lot flag of 0 or null means no lot panel; a segue flag of 0 needs
    // lots outright; otherwise the sales order's destination decides: 1 wants them, 2 does not.
    const std::vector<Caso> casos = {
        {"the order asks for lots", true, Value(1), Value(0), Value(2), true},
        {"the order does not", true, Value(0), Value(1), Value(1), false},
        {"null flag", true, Value(), Value(0), Value(), false},
        {"no product details", false, Value(1), Value(0), Value(), false},
        {"destination wants them", true, Value(1), Value(1), Value(1), true},
        {"destination does not want them: panel hidden", true, Value(1), Value(1), Value(2), false},
        {"no sales order: the domestic destination", true, Value(1), Value(1), Value(), true},
        {"an unknown sales order: the domestic destination", true, Value(1), Value(1), Value(99), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(LoteAbateExigido(c.detalhes, c.loteAbate, c.segueDestino, c.ordemVenda), c.exigido);
    }
    exec(QStringLiteral(
        "UPDATE zorva_pec.destino_abate SET lote_abate_testeira = 0 WHERE id_destino_abate = 1"));
    // With the flag back at 0, a null sales order no longer needs lots, and it still needs none
    // once destination 1 is deleted.
    EXPECT_FALSE(DestinoExigeLoteAbate(Value()));
    exec(QStringLiteral("DELETE FROM zorva_pec.destino_abate WHERE id_destino_abate = 1"));
    EXPECT_FALSE(DestinoExigeLoteAbate(Value())) << "no domestic destination";
    EXPECT_TRUE(DestinoExigeLoteAbate(Value(1)));
    // With the panel hidden the pieces are typed where the line asks for them.
    EXPECT_TRUE(PecasSomenteLeitura(true, Value(1), false));
    EXPECT_FALSE(PecasSomenteLeitura(false, Value(1), false));
    EXPECT_TRUE(PecasSomenteLeitura(false, Value(0), false));
    EXPECT_TRUE(PecasSomenteLeitura(false, Value(), false));
    EXPECT_TRUE(PecasSomenteLeitura(false, Value(1), true));
}

// One LotesAbate and one database are shared by all cases, and rows inserted by one case stay for
// the ones after it.
TEST_P(Lotes, ASlaughterLotMustBeRawMaterialOfTheOrder) {
    LotesAbate l;
    l.PreparaLoteAbateOrdem(113);
    EXPECT_EQ(l.Q_LoteAbateOrdemProducao.RecordCount(), 3) << "the export order's raw material";
    // PreparaLoteAbateOrdem(113) loads the order's raw-material lots; the current row after
    // opening has lot number 503.
    EXPECT_EQ(l.Q_LoteAbateOrdemProducao.FieldByName(QStringLiteral("numero_lote")).AsInteger(), 503);
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        Value sequencia, pecas;
        bool gravado;
        const char* mensagem;
        LotesAbate::Foco foco;
        Value idLote;
    };
    // Lot 7 is refused until lots 507 and 517 are linked to production order 3; then it resolves
    // to id 18, the higher number, while 527 on order 1 is ignored.
    const std::vector<Caso> casos = {
        {"lot 7 is not raw material of the order", [] {}, Value(7), Value(10), false,
         "Lote de Abate 7 não informado na Matéria-Prima da OP!", LotesAbate::Foco::Numero, Value()},
        {"lot 7 registered twice: the highest number",
         [this] {
             loteAbate(17, 507, 7);
             loteAbate(18, 517, 7);
             loteAbate(19, 527, 7, 1);
         },
         Value(7), Value(10), true, "", LotesAbate::Foco::Nenhum, Value(18)},
        {"0 pieces: no check, no lot", [] {}, Value(8), Value(0), true, "", LotesAbate::Foco::Nenhum,
         Value()},
        {"negative pieces", [] {}, Value(2), Value(-2), false, "É necessário Informar a Quantidade de Peças!",
         LotesAbate::Foco::Pecas, Value()},
        {"negative pieces of a lot not registered", [] {}, Value(9), Value(-2), false,
         "Lote de Abate 9 não informado na Matéria-Prima da OP!", LotesAbate::Foco::Numero, Value()},
        {"no lot typed: stored as typed", [] {}, Value(), Value(5), true, "", LotesAbate::Foco::Nenhum,
         Value()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        // Reopening after prepara lets the raw-material query see the lots just inserted and
        // starts each case with an empty grid and 0 pieces.
        l.PreparaLoteAbateOrdem(113);
        const LotesAbate::Gravacao g = digita(l, c.sequencia, c.pecas);
        EXPECT_EQ(g.gravado, c.gravado);
        EXPECT_EQ(g.mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(g.foco, c.foco);
        EXPECT_EQ(l.Q_LoteAbate.FieldByName(QStringLiteral("ID_LOTE_ABATE")).GetValue(), c.idLote);
        EXPECT_EQ(l.Q_LoteAbate.GetState(), c.gravado ? Query::State::Browse : Query::State::Insert)
            << "a refused row stays for correction";
        EXPECT_EQ(l.Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA")).GetValue(), c.sequencia);
        // Stored rows add their pieces, floored at 0, for example 10, 0 or 5; a refused row adds
        // nothing.
        EXPECT_EQ(l.pecas, c.gravado ? std::max(c.pecas.toDouble(), 0.0) : 0);
    }
}

TEST_P(Lotes, ThePiecesAreTheSumOfTheLots) {
    // Worked values: editing from 10 to 12 on a total of 30 gives 30 − 10 + 12 = 32; a new row of
    // 12 gives 30 + 12 = 42; a total of 5 edited from 10 to 3 gives just 3.
    EXPECT_EQ(PecasAoGravar(30, true, 10, 12), 32);
    EXPECT_EQ(PecasAoGravar(30, true, 10, 10), 40) << "the same quantity is added (the sum follows)";
    EXPECT_EQ(PecasAoGravar(5, true, 10, 3), 3);
    EXPECT_EQ(PecasAoGravar(30, false, 10, 12), 42);
    LotesAbate l;
    l.PreparaLoteAbateOrdem(113);
    ASSERT_TRUE(digita(l, Value(1), Value(10)).gravado);
    ASSERT_TRUE(digita(l, Value(2), Value(20)).gravado);
    EXPECT_EQ(l.pecas, 30);
    // Editing the first row from 10 to 12 pieces.
    ASSERT_TRUE(l.Q_LoteAbate.Locate(QStringLiteral("SEQUENCIA"), {Value(1)}));
    l.AoRolar();
    l.Q_LoteAbate.Edit();
    l.Q_LoteAbate.FieldByName(QStringLiteral("QUANTIDADE_PECA")).SetValue(Value(12));
    ASSERT_TRUE(l.Grava(113).gravado);
    EXPECT_EQ(l.pecas, 32);
    EXPECT_EQ(l.Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA")).AsInteger(), 1)
        << "back on the stored row";
    // Deleting it.
    l.Exclui();
    EXPECT_EQ(l.pecas, 20);
    // A row of 0 pieces adds nothing.
    ASSERT_TRUE(digita(l, Value(3), Value(0)).gravado);
    EXPECT_EQ(l.pecas, 20);
    // Reopened for an order: empty, no pieces.
    l.PreparaLoteAbateOrdem(113);
    EXPECT_TRUE(l.Q_LoteAbate.IsEmpty());
    EXPECT_EQ(l.pecas, 0);
}

TEST_P(Lotes, ConfirmingTheLotsNeedsARowAndLeavesAnEmptyOne) {
    LotesAbate l;
    l.PreparaLoteAbateOrdem(113);
    // With no row at all, confirmation is refused with the message asking for a lot and a piece
    // count.
    LotesAbate::Gravacao g = l.Confirma(113);
    EXPECT_FALSE(g.gravado);
    EXPECT_EQ(g.mensagem, QStringLiteral("É necessário Informar Lote Abate e a Quantidade de Peças!"));
    // A row still being typed is stored first; a refused one stops the confirmation.
    l.Q_LoteAbate.Append();
    l.Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA")).SetValue(Value(7));
    l.Q_LoteAbate.FieldByName(QStringLiteral("QUANTIDADE_PECA")).SetValue(Value(4));
    // The row still in Insert is stored first; lot 7 is not raw material, so the confirmation
    // stops with that lot's message.
    g = l.Confirma(113);
    EXPECT_FALSE(g.gravado);
    EXPECT_EQ(g.mensagem, QStringLiteral("Lote de Abate 7 não informado na Matéria-Prima da OP!"));
    l.Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA")).SetValue(Value(3));
    // Lot 3 is raw material, so the row is stored and an empty row follows it, giving two records
    // and 4 pieces.
    g = l.Confirma(113);
    EXPECT_TRUE(g.gravado);
    EXPECT_EQ(l.Q_LoteAbate.RecordCount(), 2);
    EXPECT_EQ(l.pecas, 4);
    // The next proposal removes the empty row and keeps the typed one.
    l.CarregaUltimoLoteAbate(QStringLiteral("1002"), 113);
    EXPECT_EQ(l.Q_LoteAbate.RecordCount(), 1);
    EXPECT_EQ(l.pecas, 4);
}

TEST_P(Lotes, TheLastBoxsLotsAreProposed) {
    // Two boxes of the striploin in the export order; the last one with lots 1 (4 pieces) and 3 (6 pieces).
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
        "id_tabela_pcp, id_item_tabela_pcp, producao) VALUES (901, 'A1', 2, 25, 113, 14, 1), "
        "(902, 'A2', 2, 26, 113, 14, 1), (903, 'A3', 1, 20, 113, 14, 1)"));
    exec(QStringLiteral(
        "INSERT INTO zorva_pcp.lote_entrada_lote_abate (id_lote_entrada_lote_abate, id_lote_entrada, "
        "id_lote_abate, quantidade_peca) VALUES (1, 901, 2, 9), (2, 902, 1, 4), (3, 902, 3, 6), "
        "(4, 903, 2, 1)"));
    LotesAbate l;
    l.PreparaLoteAbateOrdem(113);
    // The proposal loads lot 1 with 4 pieces and lot 3 with 6 pieces, in sequence order, for a
    // total of 10.
    const LotesAbate::Gravacao g = l.CarregaUltimoLoteAbate(QStringLiteral("1002"), 113);
    EXPECT_TRUE(g.gravado);
    ASSERT_EQ(l.Q_LoteAbate.RecordCount(), 2);
    l.Q_LoteAbate.First();
    EXPECT_EQ(l.Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA")).AsInteger(), 1);
    EXPECT_EQ(l.Q_LoteAbate.FieldByName(QStringLiteral("ID_LOTE_ABATE")).AsInteger(), 1);
    l.Q_LoteAbate.Next();
    EXPECT_EQ(l.Q_LoteAbate.FieldByName(QStringLiteral("SEQUENCIA")).AsInteger(), 3);
    EXPECT_EQ(l.pecas, 10);
    // Rows typed already: nothing proposed.
    l.CarregaUltimoLoteAbate(QStringLiteral("1002"), 113);
    EXPECT_EQ(l.Q_LoteAbate.RecordCount(), 2);
    // A lot no longer raw material of the order ends the proposal, the row left for correction.
    exec(QStringLiteral("DELETE FROM zorva_pcp.ordem_producao_lote WHERE id_lote_abate = 3"));
    l.PreparaLoteAbateOrdem(113);
    const LotesAbate::Gravacao r = l.CarregaUltimoLoteAbate(QStringLiteral("1002"), 113);
    EXPECT_FALSE(r.gravado);
    EXPECT_EQ(r.mensagem, QStringLiteral("Lote de Abate 3 não informado na Matéria-Prima da OP!"));
    EXPECT_EQ(l.Q_LoteAbate.RecordCount(), 1);
    // The box's lots in the summary, newest first.
    l.AbreResumoLote(902);
    ASSERT_EQ(l.Q_ResumoLote.RecordCount(), 2);
    EXPECT_EQ(l.Q_ResumoLote.FieldByName(QStringLiteral("sequencia")).AsInteger(), 3);
    EXPECT_EQ(l.Q_ResumoLote.FieldByName(QStringLiteral("quantidade_peca")).AsInteger(), 6);
}

// Registers every TEST_P of this fixture for each backend, so the demo data is checked on both.
INSTANTIATE_BOTH_BACKENDS(Lotes);
