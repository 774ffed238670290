#pragma once

#include "C_Login.h"
#include "RotinasBalanca.h"
#include "db/Query.h"

#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class TF_ImpressaoEtiquetas;

// The station's login: the password of the database user the host runs under, the production line, the
// production process and the printer port; the rights on the line and an active order are checked before
// the station form opens, modally. The login stays alive behind the station form, which reads the chosen
// line, process, port and rights from it.
class TF_ImpressaoEtiquetasLogin : public TCF_Login {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetasLogin(QWidget* parent = nullptr);
    ~TF_ImpressaoEtiquetasLogin() override;

    QComboBox* DBLookupComboBox2;  // the line (Q_Linha)
    QLabel* lblProcessos;          // "Processo"
    QComboBox* cmbProcessos;       // the process (Q_Processo)
    QGroupBox* GroupBoxPorta;      // "Porta Impressora"
    QComboBox* ComboBox1;          // the printer port
    QAction* Ok1;
    QAction* Cancel1;

    zdb::Query Q_Direitos;
    zdb::Query Q_Linha;
    zdb::Query Q_LinhaPadrao;
    zdb::Query Q_Processo;
    zdb::Query Q_DireitosUsuarioEstorno;

    TParametrizacaoPeriferico parametroPeriferico;
    bool UsandoLocalProducao = false;
    int ID_Local_Producao = -1;
    bool conectou = false;
    QString current_user;
    QString arquivo_balanca;
    int codigo_user = 0;
    QString v_origem;

    // The showing steps: rights, lines, default line, printer port, peripheral configuration.
    void FormShow();
    // Moves Q_Linha to the line (as the line box does) and adapts the layout; false when the user has no
    // such line.
    bool MoveLinha(double idLinha);
    // A line the user may work on, of any company the user may work for.
    struct LinhaUsuario {
        double id = 0;
        double empresa = 0;
        QString descricao;
    };
    // The station's line box: the user's lines of every company the user may work for, by description.
    std::vector<LinhaUsuario> LinhasDoUsuario();
    // The station moves to a line of the user's: a line of another company brings that company's lines
    // (Q_Linha) and the user's reversal rights there. False when the user has no such line.
    bool TrocaLinha(double idLinha, double empresa);
    // The line layout: the process box (the line's processes again, the first chosen), and the station
    // form's panels and width when it exists.
    void LayoutLinha();
    // The station form's part of the line layout, for the line and process chosen now.
    void AplicaLayoutEstacao();
    // Whether the company of the current line produces per production place.
    bool ProducaoPorLocal();
    // The user's production place (ID_Local_Producao); false when none.
    bool LocalProducaoUsuario();

    // A column of the current line (null without a line).
    zdb::Value Linha(const QString& coluna);
    double IdLinha();
    double EmpresaLinha();
    double IdProcesso();

    // The station form, while it exists.
    TF_ImpressaoEtiquetas* Estacao() const;

protected:
    void OkClick() override;
    void CancelClick() override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PreencheLinhas();
    void PreencheProcessos();
    void LinhaEscolhida(bool naSaida);
    void AbreEstacao();
    bool mostrado_ = false;
    bool okEmAndamento_ = false;
    double linhaDoLayout_ = -1;
};

// The station form of the running login, while it exists.
extern TF_ImpressaoEtiquetas* F_ImpressaoEtiquetas;
