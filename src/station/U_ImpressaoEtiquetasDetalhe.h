#pragma once

#include "C_Filter5.h"
#include "RotinasBalanca.h"
#include "db/Query.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class Lampada;
class TComDataPacket;
class TComPort;
class TF_ImpressaoEtiquetas;

// "Informe o Número da Etiqueta....": identifies one box already printed for a second copy or a reversal.
// The operator reads the box's label with a reader or types its number (or its pre-label's, or looks up the
// newest box of a product); the dialog finds the box, shows its details, checks what the calling operation
// needs (a reversal: the box's order still open; the last-box reversal: the label's age) and collects the
// operation's reason. OK is enabled only while the last look-up found a box and passed those checks, and
// OK looks up what the field holds again before it closes: the box the caller acts on is the one checked
// (NumeroCaixaConferido, IdLoteEntradaConferido), never one that merely stands in a field.
class TF_ImpressaoEtiquetasDetalhe final : public TFilter5 {
    Q_OBJECT
public:
    // `estacao`: the station form that owns the dialog (its pre-weighing, line, reversal time limit and
    // label language); null only for the dialog on its own.
    explicit TF_ImpressaoEtiquetasDetalhe(TF_ImpressaoEtiquetas* estacao);
    // The dialog as the station's box operations open it: their title and calling origin, the boxes of the
    // company of the station's line.
    TF_ImpressaoEtiquetasDetalhe(TF_ImpressaoEtiquetas& estacao, const QString& titulo, const QString& origem);
    ~TF_ImpressaoEtiquetasDetalhe() override;

    // The caller's settings.
    QString origemChamada = QStringLiteral("NORMAL");     // "NORMAL" (second copy) or "ESTORNO_PRODUCAO"
    QString v_OrigemEstorno = QStringLiteral("ESTORNO");  // "ULTIMA_ETIQUETA" for the last-box reversal
    zdb::Value empresaLinha;
    bool cancelou = false;
    QString DadosEntrada;
    TParametrizacaoPeriferico parametroPeriferico;

    QPushButton* B_ConfigScanner;      // "<F8> Configurar"
    Lampada* ComLed3;                  // the reader port: red closed, green open
    QLabel* Label2;                    // "Forma de Entrada"
    QRadioButton* AdrockRadioButton1;  // "Leitor"
    QRadioButton* AdrockRadioButton2;  // "Manual"
    QCheckBox* CheckBox1;              // "Etiqueta"
    QLineEdit* Edit1;                  // the label number
    QPushButton* SpeedButton4;
    QFrame* pnlPreEtiqueta;
    QCheckBox* CheckBox3;  // "Pré-Etiqueta"
    QLineEdit* Edit4;      // the pre-label number
    QPushButton* SpeedButton3;
    QCheckBox* CheckBox2;  // "Produto"
    QLineEdit* Edit2;      // the product code
    QPushButton* SpeedButton5;
    QLabel* Label1;        // the product's description
    QGroupBox* GroupBox1;  // "Detalhes da Etiqueta"
    QLabel* Label4;        // product
    QLabel* Label6;        // production date
    QLabel* Label8;        // quantity
    QLabel* Label10;       // box number
    QLabel* Label14;       // gross weight
    QLabel* Label15;       // tare
    QLabel* Label16;       // net weight
    QLabel* Label18;       // lot
    QLabel* Label20;       // user
    QFrame* pnlIDPreEtiqueta;
    QLabel* Label33;
    QFrame* pnlMotivoEstorno;
    QLineEdit* edtMotivoEstorno;
    QPushButton* btnMotivoEstorno;
    QLabel* lblMotivoEstorno;
    QFrame* pnlMotivoSegundaVia;
    QLineEdit* Edit3;
    QPushButton* SpeedButton6;
    QLabel* Label21;
    TComPort* ComPortLeitor;
    TComDataPacket* DataPacketLeitor;
    QMenu* PopupMenu1;
    QAction* Ok1;
    QAction* Cancela1;
    QAction* ExecutaPesquisa1;
    QAction* Configurar1;

    zdb::Query Q_Etiqueta;
    zdb::Query Q_Produto;
    zdb::Query Q_ParametoCodigoBarras;

    // The look-up (leaving the number fields, F9, the search buttons); a last-box reversal whose label is
    // older than the limit ends in SilentAbort after its warning.
    void Edit1Exit();
    // A text from the reader.
    void LeituraLeitor(const QString& texto);
    // OK (SpeedButton2, F5 while enabled).
    void ConfirmaClick();
    // The reader port's set-up (B_ConfigScanner, F8).
    void B_ConfigScannerClick();

    // The box the last look-up found and checked; empty when it found none or refused it.
    bool CaixaConferida() const { return !numeroConferido_.isEmpty(); }
    QString NumeroCaixaConferido() const { return numeroConferido_; }
    zdb::Value IdLoteEntradaConferido() const { return idConferido_; }

    // The entry modes ("Leitor", "Manual") and the check-box states.
    void AdrockRadioButton1Click();
    void AdrockRadioButton2Click();
    void AplicaEstadoCaixas();

protected:
    void OkClick() override;
    void CancelClick() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MontaTela();
    void LimpaDetalhes(bool usuario);
    void MostraDetalhes(zdb::Query& q, bool usuario);
    void Invalida();
    // The checks every way of finding a box runs on Q_Etiqueta's row: the last-box reversal's age, the
    // pre-label panel, the language, and a reversal's open order. False when refused (after the message).
    bool ConfereCaixa();
    bool AbreEtiqueta(const QString& numero, bool preEtiqueta);
    void Mensagem(const QString& texto);
    void Pesquisa(QLineEdit* campo, const QString& sql);
    void SaiProduto();
    void SaiMotivo(QLineEdit* campo, QLabel* descricao, const QString& tabela, const QString& coluna);
    bool MotivoExiste(const QString& tabela, const QString& coluna, const QString& codigo);
    void MarcaCaixa(QCheckBox* marcada);
    bool ImprimeEmpresa();
    double LimiteTempoEstorno() const;

    TF_ImpressaoEtiquetas* estacao_;
    QString numeroConferido_;
    zdb::Value idConferido_;
    bool ocupado_ = false;  // a look-up or a message is running: focus changes are not the operator's
};
