#pragma once

#include "C_Filter5.h"
#include "RegrasLote.h"

#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Informe o Lote": the operator types the production lot for the next boxes (Edit1), or writes it into
// the order item for good ("Alterar Definitivo"). Only a lot of the company, the station's origin and
// operation that the user may use is taken: leaving Edit1 checks it and OK does not close on another. The
// dialog keeps the lot it checked (Lote()); the station takes it only after OK, so that Cancel leaves the
// station on the lot it had.
class TF_ImpressaoEtiquetasAlteraLote final : public TFilter5 {
    Q_OBJECT
public:
    // The station's company, origin and operation, and its user: the lots offered are theirs.
    TF_ImpressaoEtiquetasAlteraLote(QWidget* parent, double empresa, const QString& origem,
                                    const QString& operacao, const QString& usuario);

    QLineEdit* Edit1;           // the lot number
    QPushButton* SpeedButton3;  // the lot search (F3), "Pesquisa Produto"
    QLabel* Label16;            // the lot's description ("-" until one is checked)
    QCheckBox* CheckBox1;       // "Alterar Definitivo"
    int botaoSaida = 0;         // 1 OK, 2 Cancel

    // The lot last checked (valid only after a good check).
    const RegrasLote::LoteDigitado& Lote() const { return lote_; }
    // Checks the number in Edit1 (empty reads "0"); false after showing why it is refused.
    bool ValidaLote();

protected:
    void OkClick() override;
    void CancelClick() override;
    void showEvent(QShowEvent* event) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Pesquisa();

    double empresa_;
    QString origem_;
    QString operacao_;
    QString usuario_;
    RegrasLote::LoteDigitado lote_;
    bool validando_ = false;
    // The number checked when the field was left, and the outcome, until it is typed again or OK uses it.
    std::optional<std::pair<QString, bool>> conferidoNaSaida_;
};
