/*
 * Runs the station login from first show to the station form. At first show it fills IN-list key 0
 * with the process-type letters the user's rights grant, lists the user's lines for the session
 * company, moves to the default line and shows the printer port saved for this station. Q_Linha's
 * current row is the state everything shares: Linha, IdLinha, EmpresaLinha, v_origem and the
 * layout read it, so the line box, MoveLinha and TrocaLinha each move that row and lay out again.
 * OkClick checks the port, the password, a permitted line and an active order. AbreEstacao then
 * runs the station form modally, deletes it and accepts the login.
 */
#include "U_ImpressaoEtiquetasLogin.h"

#include "DataModule.h"
#include "Mensagens.h"
#include "ModuleErrors.h"
#include "PortaImpressora.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_MensagemPadrao.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

using zdb::Query;
using zdb::Value;

// Set by AbreEstacao and reset to null by its scope guard before the form is deleted. Estacao
// returns it, and AplicaLayoutEstacao skips the station's part while it is null.
TF_ImpressaoEtiquetas* F_ImpressaoEtiquetas = nullptr;

namespace {

// Q_Linha's select list. The three pre-label flags pass through COALESCE, so a null column reads
// as 0.
const char* const kLinhaColunas =
    "SELECT /*PRG# 4901*/ L.ID_LINHA_PRODUCAO, L.CODIGO_EMPRESA, L.DESCRICAO, L.TIPO_PROCESSO,"
    "       L.CODIGO_ALMOXARIFADO_PRODUCAO, L.CODIGO_FABRICA, L.DESATIVAR_CONTROLE_PC_PRODUZ, "
    "L.PERMITE_SELECIONAR_OP,"
    "       L.LOTE_ABATE_ETIQUETA_OP_DESTINO, L.INFORMAR_QTDE_PECAS, L.POSSUI_ETAPAS_PRODUCAO,"
    "       L.LOCALIZA_OP_SAID_PROD_CODBARRA, L.IDENTIFICA_PRODUTO_PRODUZIR, L.PERMITE_ALT_DT_IMPRES_SD_PRD,"
    "       L.ID_LAYOUT_ETQ_ENTRADA_DESOSSA, L.UTILIZA_ESTEIRA_AUTOMATIZADA, L.OBRIGA_ORDEM_RECEBIMENTO_OP,"
    "       L.UTILIZA_PRE_ETQ_QUANTIDADE, COALESCE(L.PRE_ETIQUETA_SAIDA_PRODUCAO, 0) AS "
    "PRE_ETIQUETA_SAIDA_PRODUCAO,"
    "       L.FORNECEDOR_ESTEIRA_AUTOMAT, COALESCE(L.PRE_ETIQUETA_IDALFANUMERICO, 0) AS "
    "PRE_ETIQUETA_IDALFANUMERICO,"
    "       COALESCE(L.PRE_ETIQUETA_ID_TABELA_PCP, 0) AS PRE_ETIQUETA_ID_TABELA_PCP";

// The lines the user may label: active, of a permitted company, assigned to the user, of a process type
// the user's rights allow (the letters under IN-list key 0).
const char* const kLinhaOrigem =
    "  FROM ZORVA_PCP.LINHA_PRODUCAO L"
    "  JOIN ZORVA_FIS.EMPRESA E ON L.CODIGO_EMPRESA = E.CODIGO_EMPRESA"
    "  JOIN ZORVA_PCP.USUARIO_LINHA_PRODUCAO U ON L.ID_LINHA_PRODUCAO = U.ID_LINHA_PRODUCAO"
    " WHERE permissao_empresa(E.CODIGO_EMPRESA) = 1"
    "   AND U.USUARIO = TRIM(user_name())"
    "   AND L.CODIGO_EMPRESA = :codigo_empresa"
    "   AND L.TIPO_PROCESSO IN (SELECT C.CARACTER FROM ZORVA.CLAUSULA_IN C WHERE C.CHAVE = 0)";

// Reads a narrow literal as UTF-8, so accented characters in the SQL and message text arrive
// intact.
QString texto(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// All five queries work on the module database. The constructor only builds the widgets and sets
// the SQL; FormShow, OkClick and TrocaLinha open the queries.
TF_ImpressaoEtiquetasLogin::TF_ImpressaoEtiquetasLogin(QWidget* parent)
    : TCF_Login(parent),
      Q_Direitos(&ModuleDatabase()),
      Q_Linha(&ModuleDatabase()),
      Q_LinhaPadrao(&ModuleDatabase()),
      Q_Processo(&ModuleDatabase()),
      Q_DireitosUsuarioEstorno(&ModuleDatabase()) {
    setObjectName(QStringLiteral("F_ImpressaoEtiquetasLogin"));
    setWindowTitle(QStringLiteral("Login"));
    // The user name is filled from UsuarioAtual in showEvent and changeEvent, so only the password
    // is typed.
    Edit1->setReadOnly(true);

    auto* form = new QFormLayout;
    DBLookupComboBox2 = new QComboBox(Corpo);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    DBLookupComboBox2->setMinimumWidth(320);
    form->addRow(QStringLiteral("Linha de Produção"), DBLookupComboBox2);
    lblProcessos = new QLabel(QStringLiteral("Processo"), Corpo);
    lblProcessos->setObjectName(QStringLiteral("lblProcessos"));
    cmbProcessos = new QComboBox(Corpo);
    cmbProcessos->setObjectName(QStringLiteral("cmbProcessos"));
    form->addRow(lblProcessos, cmbProcessos);
    CorpoLayout->addLayout(form);

    GroupBoxPorta = new QGroupBox(QStringLiteral("Porta Impressora"), Corpo);
    GroupBoxPorta->setObjectName(QStringLiteral("GroupBoxPorta"));
    auto* portaLayout = new QVBoxLayout(GroupBoxPorta);
    ComboBox1 = new QComboBox(GroupBoxPorta);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable, so a port missing from the list can be typed; OkClick checks whatever text it
    // holds with PortaImpressoraAceita.
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("TSPRN"), QStringLiteral("GENERIC"), QStringLiteral("PRN"),
                         QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
                         QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")});
    portaLayout->addWidget(ComboBox1);
    CorpoLayout->addWidget(GroupBoxPorta);

    Ok1 = new QAction(QStringLiteral("&Ok"), this);
    Ok1->setObjectName(QStringLiteral("Ok1"));
    Cancel1 = new QAction(QStringLiteral("&Cancel"), this);
    Cancel1->setObjectName(QStringLiteral("Cancel1"));
    // Escape runs CancelClick, which disconnects and rejects. Ok1 has no shortcut: Enter reaches
    // OkClick through eventFilter.
    Cancel1->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(Ok1);
    addAction(Cancel1);
    connect(Ok1, &QAction::triggered, this, [this] { Guarded(this, [this] { OkClick(); }); });
    connect(Cancel1, &QAction::triggered, this, [this] { Guarded(this, [this] { CancelClick(); }); });

    Q_Direitos.SetSQL(texto(
        "SELECT /*PRG# 4901*/ f.imprimir_etiqueta_desossa, f.imprimir_etiqueta_miudos,"
        "       f.imprimir_etiqueta_tendal, f.imprimir_etiqueta_embutidos, f.imprimir_etiq_industrializado"
        "  FROM zorva_rh.funcionario f WHERE f.username = user_name()"));
    // Q_Linha is the shared FROM/WHERE restricted to active lines and ordered by description.
    // PreencheLinhas lists the lines in this order.
    Q_Linha.SetSQL(texto(kLinhaColunas) + texto(kLinhaOrigem) +
                   QStringLiteral(" AND L.ATIVA = 1 ORDER BY L.DESCRICAO"));
    // Same origin as Q_Linha but without the active filter. FormShow takes the line on its current
    // row after opening as the default; MoveLinha refuses that line when it is not in the box.
    Q_LinhaPadrao.SetSQL(QStringLiteral("SELECT /*PRG# 4901*/ L.id_linha_producao, L.tipo_processo") +
                         texto(kLinhaOrigem));
    // Only processes whose output weighing is 'M' are listed, ordered by SEQUENCIA.
    // PreencheProcessos fills the process box in that order.
    Q_Processo.SetSQL(texto(
        "SELECT /*PRG# 4901*/ LP.ID_LINHA_PRODUCAO_PROCESSO, LP.ID_LINHA_PRODUCAO, LP.ID_PROCESSO,"
        "       SUBSTR(P.DESCRICAO, 1, 30) AS DESCRICAO_PROCESSO, LP.SEQUENCIA, LP.PESAGEM_ENTRADA,"
        "       CASE WHEN LP.PESAGEM_ENTRADA = 'A' THEN 'Automática' ELSE 'Manual' END AS DESCRICAO_ENTRADA,"
        "       LP.PESAGEM_SAIDA, CASE WHEN LP.PESAGEM_SAIDA = 'A' THEN 'Automática' ELSE 'Manual' END AS "
        "DESCRICAO_SAIDA,"
        "       LP.AGRUPAR, LP.IMPRIMIR_ETIQUETA, LP.CODIGO_ALMOXARIFADO"
        "  FROM ZORVA_PCP.PROCESSO P JOIN ZORVA_PCP.LINHA_PRODUCAO_PROCESSO LP ON P.ID_PROCESSO = "
        "LP.ID_PROCESSO"
        " WHERE LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO AND LP.PESAGEM_SAIDA = 'M'"
        " ORDER BY LP.SEQUENCIA"));
    // Reversal rights are per company, and the user name is compared case-insensitively. OkClick
    // reopens them for the chosen line's company; TrocaLinha reopens them when the station moves
    // to another company.
    Q_DireitosUsuarioEstorno.SetSQL(
        texto("SELECT /*PRG# 4901*/ p.codigo_empresa, p.tipo_permissao_estorno, p.forma_leitura, p.usuario"
              "  FROM zorva_pcp.parametro_usuario_estorno p"
              " WHERE upper(p.usuario) = upper(user_name()) AND p.codigo_empresa = :codigo_empresa"));

    // activated fires only on the operator's choice, not on the setCurrentIndex calls below, which
    // also run under a QSignalBlocker.
    connect(DBLookupComboBox2, &QComboBox::activated, this,
            [this](int) { Guarded(this, [this] { LinhaEscolhida(false); }); });
    // Focus leaving the line box is handled in eventFilter as LinhaEscolhida(true).
    DBLookupComboBox2->installEventFilter(this);
    // Keeps Q_Processo's current row on the chosen process, which is the row IdProcesso reads. The
    // -1 index of an emptied box is skipped.
    connect(cmbProcessos, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) Q_Processo.Locate(QStringLiteral("ID_PROCESSO"), {cmbProcessos->itemData(i).toDouble()});
    });
}

TF_ImpressaoEtiquetasLogin::~TF_ImpressaoEtiquetasLogin() = default;

TF_ImpressaoEtiquetas* TF_ImpressaoEtiquetasLogin::Estacao() const {
    return F_ImpressaoEtiquetas;
}

// A null Value comes back when Q_Linha is closed or empty, or when the column is not in its select
// list.
Value TF_ImpressaoEtiquetasLogin::Linha(const QString& coluna) {
    if (!Q_Linha.Active() || Q_Linha.IsEmpty()) return {};
    const zdb::Field* f = Q_Linha.FindField(coluna);
    return f ? f->GetValue() : Value();
}
double TF_ImpressaoEtiquetasLogin::IdLinha() {
    return Linha(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble();
}
double TF_ImpressaoEtiquetasLogin::EmpresaLinha() {
    return Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble();
}
// Returns 0 when Q_Processo is closed or empty. Otherwise it reads the current row, which the
// process box keeps in step.
double TF_ImpressaoEtiquetasLogin::IdProcesso() {
    if (!Q_Processo.Active() || Q_Processo.IsEmpty()) return 0;
    return Q_Processo.FieldByName(QStringLiteral("ID_PROCESSO")).AsFloat();
}

// FormShow runs once per dialog, guarded by mostrado_. Every show refreshes the user name. The
// zero-delay timer sets focus on the password after the show has finished, so the show does not
// take that focus away again.
void TF_ImpressaoEtiquetasLogin::showEvent(QShowEvent* event) {
    TCF_Login::showEvent(event);
    if (!mostrado_) {
        mostrado_ = true;
        Guarded(this, [this] { FormShow(); });
    }
    Edit1->setText(UsuarioAtual());
    QTimer::singleShot(0, Edit2, [this] { Edit2->setFocus(); });
}

void TF_ImpressaoEtiquetasLogin::changeEvent(QEvent* event) {
    TCF_Login::changeEvent(event);
    // Each time the visible login becomes the active window again, the user name is refreshed and
    // the password field takes focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        Edit1->setText(UsuarioAtual());
        Edit2->setFocus();
    }
}

// Focus-out of the line box applies the choice. Return or Enter on this form or a child of it,
// when the key reaches this filter, runs OkClick and is consumed.
bool TF_ImpressaoEtiquetasLogin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBLookupComboBox2 && event->type() == QEvent::FocusOut) {
        Guarded(this, [this] { LinhaEscolhida(true); });
        // False lets the combo box still receive its own focus-out.
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (w && (w == this || isAncestorOf(w)) && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            Guarded(this, [this] { OkClick(); });
            return true;
        }
    }
    return TCF_Login::eventFilter(watched, event);
}

void TF_ImpressaoEtiquetasLogin::FormShow() {
    // -1 stands for no production place until LocalProducaoUsuario finds one.
    ID_Local_Producao = -1;
    // The process types the user may label, as IN-list key 0.
    Q_Direitos.Close();
    Q_Direitos.Open();
    // Clearing first leaves key 0 holding only this user's letters. With no employee row it stays
    // empty, Q_Linha's IN subquery matches nothing, and OkClick later refuses for lack of a line.
    LimpaClausulaIn(0);
    if (!Q_Direitos.IsEmpty()) {
        const std::pair<const char*, const char*> direitos[] = {{"imprimir_etiqueta_desossa", "D"},
                                                                {"imprimir_etiqueta_miudos", "M"},
                                                                {"imprimir_etiqueta_tendal", "T"},
                                                                {"imprimir_etiqueta_embutidos", "E"},
                                                                {"imprimir_etiq_industrializado", "I"}};
        // Each right equal to 1 adds its letter. For example, desossa = 1 and tendal = 1 add D and
        // T, so only lines of process type D or T are listed.
        for (const auto& [coluna, letra] : direitos)
            if (Q_Direitos.FieldByName(QString::fromLatin1(coluna)).AsInteger() == 1)
                InsereClausulaIn(0, Value(QString::fromLatin1(letra)));
    }
    Q_Linha.Close();
    // The session company (EmpresaAtual) is used here, because no line has been chosen yet.
    Q_Linha.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(EmpresaAtual().toDouble());
    Q_Linha.Open();
    PreencheLinhas();
    // Lays out the first listed line. MoveLinha below lays out again for the default line.
    LayoutLinha();
    // ProducaoPorLocal reads EmpresaLinha, which at this point is the company of the first listed
    // line.
    UsandoLocalProducao = ProducaoPorLocal();
    Q_LinhaPadrao.Close();
    Q_LinhaPadrao.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(EmpresaAtual().toDouble());
    Q_LinhaPadrao.Open();
    // With no default row, MoveLinha looks up id 0. If that id is not in the box, the box is left
    // with no selection.
    MoveLinha(Q_LinhaPadrao.IsEmpty()
                  ? 0
                  : Q_LinhaPadrao.FieldByName(QStringLiteral("id_linha_producao")).AsFloat());
    v_origem = Linha(QStringLiteral("TIPO_PROCESSO")).toString();
    // Index 0 is chosen first; the port saved for this company and station (NomeEstacao) then
    // replaces the shown text.
    ComboBox1->setCurrentIndex(0);
    parametroPeriferico = CarregarParametrizacaoPadrao(static_cast<int>(EmpresaLinha()), NomeEstacao());
    ComboBox1->setEditText(parametroPeriferico.portaImpressora1);
    const Value arquivo = LeConfiguracao(QStringLiteral("arquivo_balanca"));
    // A null configuration value leaves arquivo_balanca empty.
    arquivo_balanca = arquivo.isNull() ? QString() : arquivo.toString();
}

// Signals are blocked, so refilling does not trigger LinhaEscolhida. Each item carries its line id
// as a double, which MoveLinha and LinhaEscolhida look up. Q_Linha ends on its first row, matching
// the selected index 0.
void TF_ImpressaoEtiquetasLogin::PreencheLinhas() {
    const QSignalBlocker bloqueio(DBLookupComboBox2);
    DBLookupComboBox2->clear();
    if (!Q_Linha.Active()) return;
    for (Q_Linha.First(); !Q_Linha.Eof(); Q_Linha.Next())
        DBLookupComboBox2->addItem(Q_Linha.FieldByName(QStringLiteral("DESCRICAO")).AsString(),
                                   Q_Linha.FieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).AsFloat());
    Q_Linha.First();
    DBLookupComboBox2->setCurrentIndex(DBLookupComboBox2->count() > 0 ? 0 : -1);
}

// Succeeds only when the id is in the box and Locate finds it. On failure the box shows no
// selection, yet LayoutLinha still runs for whatever row Q_Linha is on.
bool TF_ImpressaoEtiquetasLogin::MoveLinha(double idLinha) {
    const int i = DBLookupComboBox2->findData(idLinha);
    const bool achou = i >= 0 && Q_Linha.Locate(QStringLiteral("ID_LINHA_PRODUCAO"), {idLinha});
    {
        const QSignalBlocker bloqueio(DBLookupComboBox2);
        DBLookupComboBox2->setCurrentIndex(achou ? i : -1);
    }
    LayoutLinha();
    return achou;
}

// No company parameter, so lines of every permitted company are returned. The process-type filter
// depends on IN-list key 0 as FormShow filled it. Company and id break ties between equal
// descriptions, so the order stays stable.
std::vector<TF_ImpressaoEtiquetasLogin::LinhaUsuario> TF_ImpressaoEtiquetasLogin::LinhasDoUsuario() {
    Query q(&ModuleDatabase());
    q.SetSQL(texto("SELECT /*PRG# 4901*/ L.ID_LINHA_PRODUCAO, L.CODIGO_EMPRESA, L.DESCRICAO"
                   "  FROM ZORVA_PCP.LINHA_PRODUCAO L"
                   "  JOIN ZORVA_FIS.EMPRESA E ON L.CODIGO_EMPRESA = E.CODIGO_EMPRESA"
                   "  JOIN ZORVA_PCP.USUARIO_LINHA_PRODUCAO U ON L.ID_LINHA_PRODUCAO = U.ID_LINHA_PRODUCAO"
                   " WHERE permissao_empresa(E.CODIGO_EMPRESA) = 1"
                   "   AND U.USUARIO = TRIM(user_name())"
                   "   AND L.TIPO_PROCESSO IN (SELECT C.CARACTER FROM ZORVA.CLAUSULA_IN C WHERE C.CHAVE = 0)"
                   "   AND L.ATIVA = 1"
                   " ORDER BY L.DESCRICAO, L.CODIGO_EMPRESA, L.ID_LINHA_PRODUCAO"));
    q.Open();
    std::vector<LinhaUsuario> linhas;
    for (q.First(); !q.Eof(); q.Next())
        linhas.push_back({q.Fields(0).AsFloat(), q.Fields(1).AsFloat(), q.Fields(2).AsString()});
    return linhas;
}

bool TF_ImpressaoEtiquetasLogin::TrocaLinha(double idLinha, double empresa) {
    // Q_Linha and the reversal rights are reloaded only for another company or a line missing from
    // the box. A listed line of the same company is just moved to.
    if (empresa != EmpresaLinha() || DBLookupComboBox2->findData(idLinha) < 0) {
        Q_Linha.Close();
        Q_Linha.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa);
        Q_Linha.Open();
        PreencheLinhas();
        Q_DireitosUsuarioEstorno.Close();
        Q_DireitosUsuarioEstorno.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa);
        Q_DireitosUsuarioEstorno.Open();
    }
    if (!MoveLinha(idLinha)) return false;
    v_origem = Linha(QStringLiteral("TIPO_PROCESSO")).toString();
    UsandoLocalProducao = ProducaoPorLocal();
    return true;
}

// naSaida is false from the activated signal and true from focus-out. The row is relocated only
// for a different line; v_origem and UsandoLocalProducao are refreshed every time.
void TF_ImpressaoEtiquetasLogin::LinhaEscolhida(bool naSaida) {
    const int i = DBLookupComboBox2->currentIndex();
    if (i >= 0) {
        const double id = DBLookupComboBox2->itemData(i).toDouble();
        if (id != IdLinha()) {
            Q_Linha.Locate(QStringLiteral("ID_LINHA_PRODUCAO"), {id});
            LayoutLinha();
        }
    }
    v_origem = Linha(QStringLiteral("TIPO_PROCESSO")).toString();
    UsandoLocalProducao = ProducaoPorLocal();
    // Leaving the box lays the line out again only when the line changed: the process chosen stays.
    if (naSaida && IdLinha() != linhaDoLayout_) LayoutLinha();
}

// Each item carries its ID_PROCESSO. Signals are blocked, so the Locate connected to
// currentIndexChanged does not run; First() positions Q_Processo on the process matching index 0
// instead.
void TF_ImpressaoEtiquetasLogin::PreencheProcessos() {
    const QSignalBlocker bloqueio(cmbProcessos);
    cmbProcessos->clear();
    for (Q_Processo.First(); !Q_Processo.Eof(); Q_Processo.Next())
        cmbProcessos->addItem(Q_Processo.FieldByName(QStringLiteral("DESCRICAO_PROCESSO")).AsString(),
                              Q_Processo.FieldByName(QStringLiteral("ID_PROCESSO")).AsFloat());
    Q_Processo.First();
    cmbProcessos->setCurrentIndex(cmbProcessos->count() > 0 ? 0 : -1);
}

// linhaDoLayout_ records the line laid out, so LinhaEscolhida(true) can skip a repeat that would
// reset the chosen process. Processes are reopened only for lines with steps; otherwise the box is
// hidden and Q_Processo is left as it was.
void TF_ImpressaoEtiquetasLogin::LayoutLinha() {
    linhaDoLayout_ = IdLinha();
    const bool etapas = Linha(QStringLiteral("POSSUI_ETAPAS_PRODUCAO")).toDouble() == 1;
    lblProcessos->setVisible(etapas);
    cmbProcessos->setVisible(etapas);
    if (etapas) {
        Q_Processo.Close();
        Q_Processo.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")).SetAsFloat(IdLinha());
        Q_Processo.Open();
        PreencheProcessos();
    }
    AplicaLayoutEstacao();
}

// Does nothing without a station form. A line with steps passes the current process to the form,
// and the panels follow LOCALIZA_OP_SAID_PROD_CODBARRA = 1.
void TF_ImpressaoEtiquetasLogin::AplicaLayoutEstacao() {
    TF_ImpressaoEtiquetas* estacao = Estacao();
    if (!estacao) return;
    if (Linha(QStringLiteral("POSSUI_ETAPAS_PRODUCAO")).toDouble() == 1)
        estacao->LayoutComEtapas(IdProcesso());
    else
        estacao->LayoutSemEtapas();
    estacao->LayoutPaineis(Linha(QStringLiteral("LOCALIZA_OP_SAID_PROD_CODBARRA")).toDouble() == 1);
}

// No parameter row, a value other than 1, or an exception from the query all read as false.
bool TF_ImpressaoEtiquetasLogin::ProducaoPorLocal() {
    try {
        Query q(&ModuleDatabase());
        q.SetSQL(
            QStringLiteral("SELECT /*PRG# 4901*/ COALESCE(p.producao_por_local, 0) AS producao_por_local"
                           "  FROM zorva_pcp.parametros p WHERE p.codigo_empresa = :codigo_empresa"));
        q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(EmpresaLinha());
        q.Open();
        return !q.IsEmpty() && q.Fields(0).AsInteger() == 1;
    } catch (const std::exception&) {
        return false;
    }
}

// When the user has several places, the lowest id is taken. On an exception the result is false
// and ID_Local_Producao keeps its previous value.
bool TF_ImpressaoEtiquetasLogin::LocalProducaoUsuario() {
    try {
        Query q(&ModuleDatabase());
        q.SetSQL(
            texto("SELECT /*PRG# 4901*/ l.id_local_producao,"
                  "       l.id_local_producao || ' - ' || l.descricao AS descricao"
                  "  FROM zorva_pcp.parametros p"
                  "  JOIN zorva_pcp.local_producao_usuario lu ON lu.id_parametros = p.id_parametros"
                  "  JOIN zorva_pcp.local_producao l ON l.id_local_producao = lu.id_local_producao"
                  " WHERE p.codigo_empresa = :codigo_empresa AND UPPER(lu.usuario) = UPPER(user_name())"
                  " ORDER BY l.id_local_producao"));
        q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(EmpresaLinha());
        q.Open();
        if (q.IsEmpty()) {
            ID_Local_Producao = -1;
            return false;
        }
        ID_Local_Producao = static_cast<int>(q.Fields(0).AsInteger());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TF_ImpressaoEtiquetasLogin::OkClick() {
    // A second Enter while the first is still opening the station does nothing, nor one on a closed login.
    if (okEmAndamento_ || !isVisible()) return;
    okEmAndamento_ = true;
    // The guard clears the flag on return and when a check below throws. The flag stays set for
    // the whole modal station session run from AbreEstacao.
    const auto fimOk = qScopeGuard([this] { okEmAndamento_ = false; });
    v_origem = Linha(QStringLiteral("TIPO_PROCESSO")).toString();
    UsandoLocalProducao = ProducaoPorLocal();
    // A port the station would refuse to print to is not taken: the operator chooses another.
    const QString porta = ComboBox1->currentText();
    // An empty port skips the check and is stored as it is.
    if (!porta.trimmed().isEmpty() && !PortaImpressoraAceita(porta)) {
        Mensagens::Erro(this, MensagemPortaRecusada(porta));
        ComboBox1->setFocus();
        return;
    }
    // A failed login clears conectou and current_user and puts focus back on the password.
    if (!ConectaLogin(Edit1->text(), Edit2->text())) {
        conectou = false;
        Mensagens::Erro(this, QStringLiteral("Senha e usuário não combinam !"));
        current_user.clear();
        Edit2->setFocus();
        return;
    }
    // The printer port is stored for this station once the password was right, never before.
    {
        Query q(&ModuleDatabase());
        q.SetSQL(QStringLiteral(
            "UPDATE /*PRG# 4901*/ zorva_pcp.parametro_balanca SET porta_impressora_1 = :porta_impressora_1"
            " WHERE id_parametro_balanca = :id_parametro_balanca"));
        q.ParamByName(QStringLiteral("id_parametro_balanca"))
            .SetAsInteger(parametroPeriferico.id_parametro_balanca.toInt());
        q.ParamByName(QStringLiteral("porta_impressora_1")).SetAsString(porta);
        q.ExecSQL();
    }
    // The reversal rights loaded are those of the chosen line's company, which may differ from the
    // session company.
    Q_DireitosUsuarioEstorno.Close();
    Q_DireitosUsuarioEstorno.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(EmpresaLinha());
    Q_DireitosUsuarioEstorno.Open();
    conectou = true;
    current_user = Edit1->text();
    {
        Query q(&ModuleDatabase());
        q.SetSQL(QStringList{QStringLiteral("SELECT /*PRG# 4901*/ user_id id FROM zorva.all_users"),
                             QStringLiteral("WHERE  username = :usuario ")});
        q.ParamByName(QStringLiteral("usuario")).SetAsString(current_user);
        q.Open();
        // When the user has no row in all_users, codigo_user is 0.
        codigo_user = q.IsEmpty() ? 0 : static_cast<int>(q.FieldByName(QStringLiteral("id")).AsInteger());
    }
    // No line means the user's rights allowed none for this company.
    if (!Q_Linha.Active() || Q_Linha.IsEmpty()) {
        Mensagens::Aviso(this, QStringLiteral("O Usuário sem permissão para esta operação ! "));
        throw SilentAbort();
    }
    {
        Query q(&ModuleDatabase());
        q.SetSQL(
            QStringLiteral("SELECT /*PRG# 4901*/ DISTINCT H.ID_TABELA_PCP"
                           "  FROM ZORVA_PCP.HISTORICO_HORAS_TABELA_PCP H"
                           "  JOIN ZORVA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = H.ID_TABELA_PCP"
                           " WHERE H.SITUACAO IN ('A', 'S') AND T.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO"
                           "   AND T.DATA_ENCERRAMENTO IS NULL AND H.DATA_FIM IS NULL"));
        // An active order is an open PCP table of this line that has an open hours record in
        // situation A or S.
        q.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")).SetAsFloat(IdLinha());
        q.Open();
        if (q.IsEmpty()) {
            MensagemPadrao(
                QStringLiteral(
                    "Não é possível iniciar a pesagem! \rNão existe Ordem de Produção ativa  para a linha ") +
                    zdb::floatToText(IdLinha()) + QStringLiteral(" - ") +
                    Linha(QStringLiteral("DESCRICAO")).toString() + QStringLiteral(" !"),
                27, true);
            throw SilentAbort();
        }
    }
    AbreEstacao();
}

void TF_ImpressaoEtiquetasLogin::AbreEstacao() {
    // The login is the form's parent. The global is set before the layout, so AplicaLayoutEstacao
    // can find the form.
    F_ImpressaoEtiquetas = new TF_ImpressaoEtiquetas(this);
    TF_ImpressaoEtiquetas* estacao = F_ImpressaoEtiquetas;
    // Earlier layouts ran while no form existed and skipped its part, so the layout is applied
    // now.
    AplicaLayoutEstacao();
    // Whatever happens from here on, the station form goes and the login closes.
    const auto fim = qScopeGuard([this, estacao] {
        F_ImpressaoEtiquetas = nullptr;
        delete estacao;
        accept();
    });
    // This is checked before the station's own FormShow. Returning runs the guard, which closes
    // the login without a station session.
    if (UsandoLocalProducao && !LocalProducaoUsuario()) {
        Mensagens::Erro(
            this, QStringLiteral("Nenhhum \"Local de Produção\" cadastrado para o usuário ") + Edit1->text() +
                      QStringLiteral(".\r Informe o Local de Produção nos Parâmetros para continuar !"));
        return;
    }
    // A false FormShow ends in the same way: the form is deleted and the login accepted.
    if (!estacao->FormShow()) return;
    estacao->exec();
}

// The database login is dropped before the dialog rejects.
void TF_ImpressaoEtiquetasLogin::CancelClick() {
    DesconectaLogin();
    reject();
}
