#pragma once

#include "C_Form5.h"
#include "PacotesGrf.h"

#include <memory>
#include <vector>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

// The package screen: every graphic package, those the order's layouts need already chosen; the operator
// changes the choice, picks the printer port and goes on to the files.
class TF_ImpressaoEtiquetaInternaGRF final : public TF_Single_Form5 {
    Q_OBJECT
public:
    // `layouts`: the layouts the order in force prints with.
    TF_ImpressaoEtiquetaInternaGRF(std::vector<double> layouts, QWidget* parent = nullptr);

    QToolButton* btnConfirmar;  // "&Arquivos"
    QToolButton* btnPorta;      // "&Porta"
    QTabWidget* PageControl1;
    QTableWidget* grdGRF;  // chosen, "Código Pacote", "Descrição Pacote"
    QPushButton* b_SelecionarTodos;
    QPushButton* b_DesmarcarTodos;
    QPushButton* b_InverterSelecao;
    QTableWidget* grdLayout;  // "Código", "Descrição"

    const std::vector<grf::Pacote>& Pacotes() const { return pacotes_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Carrega();
    void MostraPacotes();
    void LePacotes();
    void Confirma();

    std::vector<double> layouts_;
    std::vector<grf::Pacote> pacotes_;
    bool carregado_ = false;
};

// The file screen: the files of the chosen packages, each sent to the printer port in turn on a thread of
// its own while the screen shows the progress; a file sent is unchosen, so sending again sends only those
// that failed.
class TF_ImpressaoEtiquetaInternaGRF_Enviar final : public TF_Single_Form5 {
    Q_OBJECT
public:
    TF_ImpressaoEtiquetaInternaGRF_Enviar(std::vector<grf::Arquivo> arquivos, QString porta,
                                          QWidget* parent = nullptr);
    ~TF_ImpressaoEtiquetaInternaGRF_Enviar() override;

    QToolButton* btnConfirmar;  // "&Enviar"
    QTableWidget* grdGRFItem;   // chosen, "Arquivo GRF", "ID", "Pacote", "Status"
    QPlainTextEdit* Memo1;
    QProgressBar* Progresso;

    const std::vector<grf::Arquivo>& Arquivos() const { return arquivos_; }
    bool Enviando() const;
    // Closes the screen, unless files are still on their way.
    void reject() override;

Q_SIGNALS:
    // A send ended (after its summary message was answered).
    void EnvioConcluido(int falhas);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Mostra();
    void LeMarcas();
    void Envia();
    void Enviado(int indice, const grf::Resultado& r, int feitos, int total);
    void Terminou(int falhas);

    std::vector<grf::Arquivo> arquivos_;
    QString porta_;
    std::unique_ptr<grf::Envio> envio_;
};
