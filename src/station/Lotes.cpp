/*
 * Drives the lot parts of the station screen: the production lot shown in Label22 and Label16, and
 * the slaughter lots typed row by row into Q_LoteAbate. Each step reads the form's widgets and
 * state and hands them to RegrasLote, either its free functions or the LotesAbate object in
 * regras_. It then copies the result back into the labels, the shared EstadoEstacao and the pieces
 * spin box. Two GradeConsulta models keep the grids in step with their queries. The editors mirror
 * the current row through MostraLinhaAtual and write back through Digitado.
 */
#include "Lotes.h"

#include "Balancas.h"
#include "Controles.h"
#include "DataModule.h"
#include "GradeConsulta.h"
#include "ModuleErrors.h"
#include "Ordens.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasAlteraLote.h"
#include "U_ImpressaoEtiquetasLogin.h"
#include "U_ImpressaoEtiquetasMensagem.h"
#include "U_LoginLiberacaoPesagemDesossa.h"
#include "U_MensagemPadrao.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

using RegrasLote::LotesAbate;
using zdb::Query;
using zdb::Value;

namespace {

// True while the query holds an unposted row, either a changed one (Edit) or a new one (Insert).
bool editando(const Query& q) {
    return q.GetState() == Query::State::Edit || q.GetState() == Query::State::Insert;
}

// Gives whole-number text for a numeric field, rounded to no decimals, so 12.6 shows as 13. A null
// value gives empty text rather than 0.
QString inteiro(const Value& v) {
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 0);
}

// Changes one colour role on a copy of the widget's palette and sets it back, so the widget's
// other roles keep their values.
void cor(QWidget* w, QPalette::ColorRole papel, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(papel, c);
    w->setPalette(p);
}

}  // namespace

LotesEstacao::LotesEstacao(TF_ImpressaoEtiquetas& form) : form_(form) {
    digitados_ = std::make_unique<GradeConsulta>(
        regras_.Q_LoteAbate,
        std::vector<GradeConsulta::Coluna>{{QStringLiteral("SEQUENCIA"), QStringLiteral("Número Lote"), {}},
                                           {QStringLiteral("QUANTIDADE_PECA"),
                                            QStringLiteral("Qtd de peças"),
                                            {},
                                            Qt::AlignRight | Qt::AlignVCenter}},
        form_.DBCtrlGrid3);
    // When the grid moves the current lot row, the rules are told only if the query has rows. The
    // editors then show the new current row.
    digitados_->AoRolar = [this] {
        if (regras_.Q_LoteAbate.HasRows()) regras_.AoRolar();
        MostraLinhaAtual();
    };
    resumoLote_ = std::make_unique<GradeConsulta>(
        regras_.Q_ResumoLote,
        std::vector<GradeConsulta::Coluna>{{QStringLiteral("QUANTIDADE_PECA"),
                                            QStringLiteral("Quantidade"),
                                            {},
                                            Qt::AlignRight | Qt::AlignVCenter},
                                           {QStringLiteral("SEQUENCIA"), QStringLiteral("Lote Abate"), {}}},
        form_.DBCtrlGrid2);

    // Each handler runs through Guarded with the form, including the clicks, the edits and the
    // focus handler below.
    connect(form_.B_Lote, &QPushButton::clicked, this,
            [this] { Guarded(&form_, [this] { B_LoteClick(); }); });
    connect(form_.b_confirmaLote, &QPushButton::clicked, this,
            [this] { Guarded(&form_, [this] { b_confirmaLoteClick(); }); });
    // textEdited fires only when the user types, not on setText. So MostraLinhaAtual filling the
    // editors does not write back into the query.
    connect(form_.dbeNumeroLote, &QLineEdit::textEdited, this, [this](const QString& t) {
        Guarded(&form_, [this, t] { Digitado(QStringLiteral("SEQUENCIA"), t); });
    });
    connect(form_.dbeQuantidadePecas, &QLineEdit::textEdited, this, [this](const QString& t) {
        Guarded(&form_, [this, t] { Digitado(QStringLiteral("QUANTIDADE_PECA"), t); });
    });
    // Entering the lot group from outside proposes the last box's lots and holds the weighing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
        // Fires only on a move from outside the group to inside it, and not while noGrupo_ is set.
        // Focus passing between the two editors therefore does not reload the lots.
        const auto noGrupo = [this](QWidget* w) { return w && form_.GroupBox3->isAncestorOf(w); };
        if (noGrupo(agora) && !noGrupo(antes) && !noGrupo_) Guarded(&form_, [this] { GroupBox3Enter(); });
    });
    // The filter gives the editors' Enter, arrow and Ctrl+Delete keys their lot-row meanings (see
    // eventFilter).
    for (QLineEdit* e : {form_.dbeNumeroLote, form_.dbeQuantidadePecas}) e->installEventFilter(this);
}

LotesEstacao::~LotesEstacao() = default;

// The current order's id, passed to the rules when lots are looked up, loaded, stored, confirmed
// or handed over.
double LotesEstacao::OrdemAtual() {
    return form_.Ordens().IdTabelaPcp();
}

// Shows the text on the shared message form. With acima it goes into Label1 with an empty notice,
// and Label1 is cleared after the call; otherwise a positive tamanho is passed as the size. The
// panel's palette is saved first and put back afterwards, so a red message does not leave the
// panel red.
void LotesEstacao::MostraMensagem(const QString& texto, int tamanho, bool acima, bool vermelho) {
    TF_ImpressaoEtiquetasMensagem* m = form_.F_ImpressaoEtiquetasMensagem;
    const QPalette antes = m->Panel1->palette();
    if (vermelho) cor(m->Panel1, QPalette::WindowText, Qt::red);
    if (acima) {
        m->Label1->setText(texto);
        m->Aviso(QString());
        m->Label1->clear();
    } else if (tamanho > 0) {
        m->Aviso(texto, tamanho);
    } else {
        m->Aviso(texto);
    }
    m->Panel1->setPalette(antes);
}

// ---- production lot -----------------------------------------------------------------------------

void LotesEstacao::PintaLote(RegrasLote::CorLote c) {
    // A lot chosen by the operator shows in red; an automatic one shows blue labels and navy
    // button text.
    const bool operador = c == RegrasLote::CorLote::Operador;
    const QColor rotulos = operador ? QColor(Qt::red) : QColor(Qt::blue);
    cor(form_.Label22, QPalette::WindowText, rotulos);
    cor(form_.Label16, QPalette::WindowText, rotulos);
    // The button's own colour only while it can be pressed: disabled, it looks disabled.
    QPalette p = form_.B_Lote->palette();
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::ButtonText, operador ? QColor(Qt::red) : QColor(0, 0, 128));
    form_.B_Lote->setPalette(p);
}

// Gathers the company, origin, operation, user, current order and typed product, and lets
// RegrasLote::BuscaLote pick the lot. The colour is painted even when the rules made no search;
// station state changes only when buscou is set.
void LotesEstacao::BuscaLote() {
    const EstadoEstacao& s = form_.estado;
    const Query& d = form_.Q_DetalhesProduto;
    RegrasLote::EntradaBuscaLote e;
    e.codigoEmpresa = form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble();
    e.origem = s.Origem;
    e.operacao = s.Operacao;
    e.usuario = UsuarioAtual();
    e.gerandoCaixaEmLoteEspecificadoPeloUsuario = s.gerandoCaixaEmLoteEspecificadoPeloUsuario;
    e.idTabelaPcpAtual = OrdemAtual();
    e.detalhesAbertos = d.HasRows();
    e.textoProduto = form_.Edit2->text().trimmed();
    // The detail ids are left at their defaults when no product is open; detalhesAbertos tells the
    // rules so.
    if (e.detalhesAbertos) {
        e.idTabelaPcpDetalhes =
            form_.Q_DetalhesProduto.FieldByName(QStringLiteral("ID_TABELA_PCP")).GetValue();
        e.idItemTabelaPcpDetalhes =
            form_.Q_DetalhesProduto.FieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).GetValue();
    }
    const RegrasLote::LoteEscolhido r = RegrasLote::BuscaLote(e);
    PintaLote(r.cor);
    if (!r.buscou) return;
    form_.estado.operacao_lote = r.operacao_lote;
    // A found lot is then run through AplicaLoteProducao for its parameters. A miss clears the lot
    // number and shows the rules' message above, in the normal colour.
    if (r.encontrado) {
        form_.Label22->setText(r.numeroLote);
        form_.Label16->setText(r.descricao);
        AplicaLoteProducao();
    } else {
        form_.Label22->clear();
        MostraMensagem(r.mensagem, 0, true, false);
    }
}

// Reads the lot number back from Label22, so callers must set the label first. When the rules do
// not apply the lot, state is left as it was and only a non-empty message is shown, in red.
void LotesEstacao::AplicaLoteProducao() {
    const RegrasLote::RegrasLoteProducao r = RegrasLote::AplicaLoteProducao(
        form_.Label22->text(), form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble());
    if (!r.aplicado) {
        if (!r.mensagem.isEmpty()) MostraMensagem(r.mensagem, 0, false, true);
        return;
    }
    EstadoEstacao& s = form_.estado;
    s.parametro_lote = Value(r.parametro_lote);
    s.valida_qtde_peca = r.valida_qtde_peca;
    s.validaPesoMinimoMaximo = r.validaPesoMinimoMaximo;
    s.operacao_lote = r.operacao_lote;
    form_.Label16->setText(r.descricao);
    s.loteSobra = r.loteSobra;
    // Only turns reclassifica on; an OperacaoCaixa clears it when it starts.
    if (r.reclassifica) s.reclassifica = true;
}

void LotesEstacao::B_LoteClick() {
    // Also guards a direct call while the button is disabled, not just a click.
    if (!form_.B_Lote->isEnabled()) return;
    EstadoEstacao& s = form_.estado;
    // 1. Back to the automatic lot.
    if (s.gerandoCaixaEmLoteEspecificadoPeloUsuario) {
        form_.B_Lote->setText(RegrasLote::Textos::BotaoLote());
        s.gerandoCaixaEmLoteEspecificadoPeloUsuario = false;
        BuscaLote();
        return;
    }
    // 2. The user's right, or a release by someone who has it.
    const QString usuario = UsuarioAtual();
    // SemFuncionario ends silently. PedeSenha opens a release login, and the releasing user must
    // have the right too. Even then, the operator's name, not the releaser's, goes to the lot
    // dialog and the confirmation.
    switch (RegrasLote::PermissaoAlterarLote(usuario)) {
        case RegrasLote::PermissaoLote::SemFuncionario:
            return;
        case RegrasLote::PermissaoLote::Recusada:
            MostraMensagem(RegrasLote::Textos::UsuarioSemPermissao(usuario), 13, false, false);
            return;
        case RegrasLote::PermissaoLote::Permitida:
            break;
        case RegrasLote::PermissaoLote::PedeSenha: {
            // exec runs the release dialog modally, and the unique_ptr deletes it on each return
            // path out of this case.
            const auto liberacao = std::make_unique<TF_LoginLiberacaoPesagemDesossa>(&form_);
            liberacao->exec();
            if (!liberacao->Conected) return;
            if (!RegrasLote::UsuarioPodeAlterarLote(liberacao->Username)) {
                MostraMensagem(RegrasLote::Textos::UsuarioSemPermissao(liberacao->Username), 13, false,
                               false);
                return;
            }
            break;
        }
    }
    // 3. No weight is taken while the lot is typed.
    s.pesagemAtiva = false;
    // Buffered scale readings are discarded, so nothing read before the dialog is used after it.
    form_.Balancas().LimpaBuffersBalanca();
    TF_ImpressaoEtiquetasAlteraLote dialogo(&form_, EmpresaAtual().toDouble(), s.Origem, s.Operacao, usuario);
    // The lot counts only when the dialog was accepted with botaoSaida 1 and its lot is valid. Any
    // other close goes straight to restoring the weighing.
    const bool ok = dialogo.exec() == QDialog::Accepted && dialogo.botaoSaida == 1;
    // 5. The lot checked by the dialog is the station's only after OK.
    if (ok && dialogo.Lote().valido) {
        const RegrasLote::LoteDigitado& lote = dialogo.Lote();
        s.parametro_lote = Value(lote.parametro_lote);
        s.valida_qtde_peca = lote.valida_qtde_peca;
        form_.Label22->setText(lote.numeroLote);
        form_.Label16->setText(lote.descricao);
        const Query& d = form_.Q_DetalhesProduto;
        const Value sequencial =
            d.HasRows() ? form_.Q_DetalhesProduto.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).GetValue()
                        : Value();
        // sequencial is null when no product details are open.
        const RegrasLote::AlteracaoLote a =
            RegrasLote::ConfirmaAlteracaoLote(usuario, lote.parametro_lote, dialogo.Edit1->text(),
                                              dialogo.CheckBox1->isChecked(), OrdemAtual(), sequencial);
        // The trimmed typed text replaces the dialog's lot number in Label22 before
        // AplicaLoteProducao reads it from there.
        if (a.valido && a.aplica) {
            form_.Label22->setText(dialogo.Edit1->text().trimmed());
            AplicaLoteProducao();
            if (form_.Edit2->isEnabled() && form_.Edit2->isVisible()) form_.Edit2->setFocus();
        }
        // Operator mode is set whenever the rules report the operator's lot, even when the change
        // was not applied.
        if (a.loteDoOperador) s.gerandoCaixaEmLoteEspecificadoPeloUsuario = true;
        // A valid result's message is shown at size 15; an invalid one's is shown above.
        if (!a.mensagem.isEmpty()) {
            if (a.valido)
                MostraMensagem(a.mensagem, 15, false, false);
            else
                MostraMensagem(a.mensagem, 0, true, false);
        }
    }
    // 6-7.
    s.pesagemAtiva = form_.Login()->arquivo_balanca.isEmpty();
    // In operator mode the button offers the way back, and BuscaLote runs again, which also
    // repaints the lot colours.
    if (s.gerandoCaixaEmLoteEspecificadoPeloUsuario) {
        form_.B_Lote->setText(RegrasLote::Textos::BotaoVoltarLote());
        BuscaLote();
    }
}

// ---- the slaughter-lot panel --------------------------------------------------------------------

void LotesEstacao::AtualizaPainelLoteAbate() {
    // Shows or hides both slaughter-lot panels as RegrasLote::LoteAbateExigido decides, and
    // resizes the form by the lot panel's height.
    Query& d = form_.Q_DetalhesProduto;
    const bool detalhes = d.HasRows();
    // Uses FindField, so a missing detail field or no open product both give a null value.
    auto detalhe = [&d, detalhes](const char* campo) -> Value {
        if (!detalhes) return {};
        const zdb::Field* f = d.FindField(QString::fromLatin1(campo));
        return f ? f->GetValue() : Value();
    };
    const bool exigido = RegrasLote::LoteAbateExigido(
        detalhes, detalhe("LOTE_ABATE_ETIQUETA"),
        form_.Linha(QStringLiteral("LOTE_ABATE_ETIQUETA_OP_DESTINO")), detalhe("ID_ORDEM_VENDA"));
    QSpinBox* pecas = form_.AdrockSpinEdit1;
    const auto somenteLeitura = [pecas](bool sim) {
        pecas->setReadOnly(sim);
        QPalette p = pecas->palette();
        // Read-only shows the button colour with grey text; editable shows white with black text.
        p.setColor(QPalette::Base, sim ? p.color(QPalette::Button) : QColor(Qt::white));
        p.setColor(QPalette::Text, sim ? QColor(Qt::gray) : QColor(Qt::black));
        pecas->setPalette(p);
    };
    if (exigido) {
        form_.pnlLoteAbate->show();
        form_.pnlResumoLote->show();
        // 757 is the form's height with the lot panel shown. Without it the form shrinks by the
        // panel's height: a 200-pixel panel leaves 557.
        form_.resize(form_.width(), 757);
        // With lots required the pieces field is always read-only, because PecasDosLotes fills it
        // with the lots' sum.
        somenteLeitura(true);
        Q_ResumoAfterScroll();
        // The taller form is moved to the top of the screen.
        form_.move(form_.x(), 0);
    } else {
        form_.pnlLoteAbate->hide();
        form_.pnlResumoLote->hide();
        form_.resize(form_.width(), 757 - form_.pnlLoteAbate->height());
        // Without lots, the rules decide from INFORMAR_QTDE_PECAS and from whether the product
        // requires a label read.
        somenteLeitura(RegrasLote::PecasSomenteLeitura(false,
                                                       form_.Linha(QStringLiteral("INFORMAR_QTDE_PECAS")),
                                                       form_.estado.vProdutoExigeLeituraEtiqueta));
    }
}

// Does nothing while the lot panel is hidden. Otherwise it unlocks the editors, lets the rules
// prepare the order's lots and starts the pieces at zero. It also clears noGrupo_, so the next
// entry into the group proposes lots again.
void LotesEstacao::PreparaLoteAbateOrdem(double idTabelaPcp) {
    if (form_.pnlLoteAbate->isHidden()) return;
    form_.dbeNumeroLote->setReadOnly(false);
    form_.dbeQuantidadePecas->setReadOnly(false);
    regras_.PreparaLoteAbateOrdem(idTabelaPcp);
    regras_.qtdePecaLoteOld = 0;
    form_.AdrockSpinEdit1->setValue(0);
    noGrupo_ = false;
    MostraLinhaAtual();
}

void LotesEstacao::Q_ResumoAfterScroll() {
    // Skipped while the panel is hidden or a summary row is unposted, so reopening the summary
    // never drops an edit in progress.
    if (form_.pnlResumoLote->isHidden() || editando(regras_.Q_ResumoLote)) return;
    const Query& r = form_.Ordens().Q_Resumo;
    // With no summary row, the box id passed is 0.
    const double caixa =
        r.HasRows() ? form_.Ordens().Q_Resumo.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat() : 0.0;
    regras_.AbreResumoLote(caixa);
}

// ---- the slaughter lots of the box being confirmed -----------------------------------------------

bool LotesEstacao::LotesExigidos() {
    const Query& d = form_.Q_DetalhesProduto;
    if (!d.HasRows() || form_.pnlLoteAbate->isHidden()) return false;
    const zdb::Field* f = form_.Q_DetalhesProduto.FindField(QStringLiteral("LOTE_ABATE_ETIQUETA"));
    return f && f->GetValue().toDouble() == 1;
}

// The rules gather the lots, and their piece count goes into the spin box before the list is
// returned.
std::vector<LotesAbate::LoteDaCaixa> LotesEstacao::LotesDaCaixa() {
    std::vector<LotesAbate::LoteDaCaixa> lotes = regras_.LotesDaCaixa();
    form_.AdrockSpinEdit1->setValue(static_cast<int>(regras_.pecas));
    MostraLinhaAtual();
    return lotes;
}

// After the hand-over the pieces return to 0 and noGrupo_ is cleared, so the next entry into the
// group proposes lots again.
void LotesEstacao::LotesEntregues(const std::vector<LotesAbate::LoteDaCaixa>& lotes) {
    regras_.LotesEntregues(lotes, OrdemAtual());
    form_.AdrockSpinEdit1->setValue(0);
    noGrupo_ = false;
    MostraLinhaAtual();
}

// ---- typing the lots ----------------------------------------------------------------------------

void LotesEstacao::GroupBox3Enter() {
    // Set first: a refusal below can move focus within the group, and the flag keeps the focus
    // handler from running this again.
    noGrupo_ = true;
    CarregaUltimoLoteAbate();
    // The weight panel is looked up by object name; when it is absent, only the flags below hold
    // the weighing.
    if (QWidget* pesos = form_.findChild<QWidget*>(QStringLiteral("pnlPesos")))
        HabilitaControles(pesos, false);
    form_.estado.pesagemAtiva = false;
    // b_confirmaLoteClick undoes each of these steps once the rules accept the lots.
    form_.b_confirmaLote->setEnabled(true);
    form_.BitBtn3->setEnabled(false);
}

void LotesEstacao::CarregaUltimoLoteAbate() {
    const Query& d = form_.Q_DetalhesProduto;
    // The product code goes to the rules as whole-number text, empty when no product is open.
    const QString produto =
        d.HasRows()
            ? inteiro(form_.Q_DetalhesProduto.FieldByName(QStringLiteral("CODIGO_PRODUTO")).GetValue())
            : QString();
    const LotesAbate::Gravacao g = regras_.CarregaUltimoLoteAbate(produto, OrdemAtual());
    PecasDosLotes();
    MostraLinhaAtual();
    // Loaded lots are still summed and shown when the rules refuse them; the refusal adds only the
    // message and the focus.
    if (!g.gravado) Recusa(g);
}

// A value typed into the row's editors goes into the row being edited (a new one when there is none).
void LotesEstacao::Digitado(const QString& campo, const QString& texto) {
    // A closed query ignores typing. Otherwise an unposted row takes the value; if there is none,
    // the query appends when empty or edits the current row. Empty or non-numeric text stores
    // null.
    Query& q = regras_.Q_LoteAbate;
    if (!q.Active()) return;
    if (!editando(q)) {
        if (q.IsEmpty())
            q.Append();
        else
            q.Edit();
    }
    bool ok = false;
    const double n = texto.trimmed().toDouble(&ok);
    q.FieldByName(campo).SetValue(ok ? Value(n) : Value());
}

void LotesEstacao::MostraLinhaAtual() {
    const Query& q = regras_.Q_LoteAbate;
    // Both editors are blank when the query is closed or has no row, and an unposted row counts as
    // a row.
    const bool linha = q.Active() && (editando(q) || !q.IsEmpty());
    Query& m = regras_.Q_LoteAbate;
    form_.dbeNumeroLote->setText(linha ? inteiro(m.FieldByName(QStringLiteral("SEQUENCIA")).GetValue())
                                       : QString());
    form_.dbeQuantidadePecas->setText(
        linha ? inteiro(m.FieldByName(QStringLiteral("QUANTIDADE_PECA")).GetValue()) : QString());
}

void LotesEstacao::Foca(LotesAbate::Foco foco) {
    if (foco == LotesAbate::Foco::Numero) form_.dbeNumeroLote->setFocus();
    if (foco == LotesAbate::Foco::Pecas) form_.dbeQuantidadePecas->setFocus();
}

// Shows the rules' message at size 15 when there is one, then puts focus on the field the rules
// named.
void LotesEstacao::Recusa(const LotesAbate::Gravacao& g) {
    if (!g.mensagem.isEmpty()) MensagemPadrao(g.mensagem, 15, true);
    Foca(g.foco);
}

bool LotesEstacao::GravaLinha() {
    const LotesAbate::Gravacao g = regras_.Grava(OrdemAtual());
    // The spin box takes the rules' piece count whether or not the row was stored; the tare is
    // recomputed only on success.
    form_.AdrockSpinEdit1->setValue(static_cast<int>(regras_.pecas));
    if (!g.gravado) {
        Recusa(g);
        return false;
    }
    form_.Atualiza_Tara();
    MostraLinhaAtual();
    return true;
}

void LotesEstacao::NovaLinha() {
    // On success the cursor lands on the number editor with its text selected, ready for the next
    // lot.
    const LotesAbate::Gravacao g = regras_.NovaLinha(OrdemAtual());
    form_.AdrockSpinEdit1->setValue(static_cast<int>(regras_.pecas));
    if (!g.gravado) {
        Recusa(g);
        return;
    }
    form_.Atualiza_Tara();
    MostraLinhaAtual();
    form_.dbeNumeroLote->setFocus();
    form_.dbeNumeroLote->selectAll();
}

void LotesEstacao::ExcluiLinha() {
    regras_.Exclui();
    PecasDosLotes();
    MostraLinhaAtual();
}

void LotesEstacao::MoveLinha(bool abaixo) {
    Query& q = regras_.Q_LoteAbate;
    if (!q.Active()) return;
    if (editando(q)) {
        // An unposted row with pieces must be stored, and if the rules refuse it the cursor stays
        // where it is. One without pieces is cancelled.
        if (!form_.dbeQuantidadePecas->text().trimmed().isEmpty()) {
            if (!GravaLinha()) return;
        } else {
            q.Cancel();
        }
    }
    if (!abaixo) {
        q.Prior();
    } else if (q.IsEmpty() || q.RecNo() >= q.RecordCount()) {
        q.Append();
        form_.dbeNumeroLote->setFocus();
    } else {
        q.Next();
    }
    MostraLinhaAtual();
}

void LotesEstacao::SomaPecasLoteAbate() {
    regras_.SomaPecasLoteAbate();
    PecasDosLotes();
}

void LotesEstacao::PecasDosLotes() {
    const int pecas = static_cast<int>(regras_.pecas);
    // Skips when the sum is unchanged, so the tare is not recomputed. With the spin box at 12, a
    // sum of 12 does nothing, while 15 sets 15 and recomputes.
    if (form_.AdrockSpinEdit1->value() == pecas) return;
    form_.AdrockSpinEdit1->setValue(pecas);
    form_.Atualiza_Tara();
}

void LotesEstacao::b_confirmaLoteClick() {
    // The rules check the typed lots against the order. On success the pieces are summed, the
    // weights and the confirm button come back, and focus moves to BitBtn3.
    const LotesAbate::Gravacao g = regras_.Confirma(OrdemAtual());
    if (!g.gravado) {
        Recusa(g);
        return;
    }
    SomaPecasLoteAbate();
    MostraLinhaAtual();
    if (QWidget* pesos = form_.findChild<QWidget*>(QStringLiteral("pnlPesos")))
        HabilitaControles(pesos, true);
    form_.estado.pesagemAtiva = true;
    form_.BitBtn3->setEnabled(true);
    form_.BitBtn3->setFocus();
    form_.b_confirmaLote->setEnabled(false);
    noGrupo_ = false;
}

bool LotesEstacao::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the two lot editors are handled; every other event passes through.
    if (event->type() != QEvent::KeyPress) return false;
    const bool numero = watched == form_.dbeNumeroLote;
    const bool pecas = watched == form_.dbeQuantidadePecas;
    if (!numero && !pecas) return false;
    const auto* tecla = static_cast<QKeyEvent*>(event);
    const int k = tecla->key();
    bool tratada = true;
    Guarded(&form_, [&] {
        // Enter on the number moves to the pieces. Enter on the pieces returns to the number and
        // starts a new row when both editors hold text.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (numero) {
                form_.dbeQuantidadePecas->setFocus();
            } else {
                form_.dbeNumeroLote->setFocus();
                if (!form_.dbeNumeroLote->text().trimmed().isEmpty() &&
                    !form_.dbeQuantidadePecas->text().trimmed().isEmpty())
                    NovaLinha();
            }
        } else if (k == Qt::Key_Delete && (tecla->modifiers() & Qt::ControlModifier)) {
            ExcluiLinha();
        } else if (k == Qt::Key_Left && pecas) {
            form_.dbeNumeroLote->setFocus();
        } else if (k == Qt::Key_Right && numero) {
            form_.dbeQuantidadePecas->setFocus();
        } else if (k == Qt::Key_Up || k == Qt::Key_Down) {
            MoveLinha(k == Qt::Key_Down);
        } else {
            // Any other key goes on to the editor as usual.
            tratada = false;
        }
    });
    // Returning true keeps the editor from also receiving the key.
    return tratada;
}
