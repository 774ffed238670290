#pragma once

#include <QColor>
#include <QString>

class TF_ImpressaoEtiquetas;

// The frame of an operation on a box already printed (the last label again, a second copy, a reversal): while
// it runs the scale's packets wait (its packet splitter detached), weighing is suspended while a scale is
// connected, the station's reader is closed and the operation's flag is the only one set. At its end,
// whatever happened, the splitter is attached again, the reader opened again when it was open, and the
// confirmation waits for a fresh weighing: F5 off, its lamp off, the scale's buffers cleared, a new weighing
// armed.
class OperacaoCaixa final {
public:
    enum class Tipo { SegundaVia, UltimaEtiqueta, Estorno };
    OperacaoCaixa(TF_ImpressaoEtiquetas& form, Tipo tipo);
    ~OperacaoCaixa();
    OperacaoCaixa(const OperacaoCaixa&) = delete;
    OperacaoCaixa& operator=(const OperacaoCaixa&) = delete;

    // No weight is taken while a scale is connected (serial, or the network socket).
    void SuspendePesagem();
    // The operation's flags are left as the operation set them (the last label's stay until production
    // starts again).
    void MantemFlags() { mantemFlags_ = true; }
    // The screen after an operation: the buttons back, the product and pieces fields closed (grey), and F5
    // and its lamp off unless the line weighs without a fresh confirmation (replication, deboning and
    // offal lines).
    static void RestauraTela(TF_ImpressaoEtiquetas& form);

private:
    TF_ImpressaoEtiquetas& form_;
    Tipo tipo_;
    bool leitorAberto_ = false;
    bool mantemFlags_ = false;
};

// The station's messages of these operations: the station message dialog with only its OK button, in the
// size and colour asked for (an invalid colour: the dialog's own), the text in its upper line when asked.
namespace MensagensCaixa {
void Aviso(TF_ImpressaoEtiquetas& form, const QString& texto, int tamanho = 0, QColor cor = {},
           bool superior = false);
// A warning box titled "Atenção".
void Atencao(TF_ImpressaoEtiquetas& form, const QString& texto);
// A standard warning with an OK button.
void Advertencia(TF_ImpressaoEtiquetas& form, const QString& texto);
// A question with Yes and No.
bool Pergunta(TF_ImpressaoEtiquetas& form, const QString& texto);
}  // namespace MensagensCaixa
