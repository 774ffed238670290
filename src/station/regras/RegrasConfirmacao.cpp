/*
 * Holds pure rules of the weighing confirmation: a print-date window check and its message, the
 * label number built from the sequence value and the plant code, the tare a label records, and the
 * per-piece split of return boxes.
 */
#include "RegrasConfirmacao.h"

#include "Formato.h"

namespace RegrasConfirmacao {

bool DataImpressaoPermitida(const QDate& data, const QDate& hoje, int dias) {
    // An invalid date is refused. With dias 2, the five days from today minus 2 to today plus 2
    // pass. A negative dias puts the lower bound after the upper one, so no date passes.
    return data.isValid() && data >= hoje.addDays(-dias) && data <= hoje.addDays(dias);
}

QString MensagemDataImpressao(const QDate& hoje, int dias) {
    const QString f = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("Data de Impressão não permitida! \r\nSão válidas apenas datas entre ") +
           hoje.addDays(-dias).toString(f) + QStringLiteral(" e ") + hoje.addDays(dias).toString(f) +
           QStringLiteral(" conforme limite de ") + QString::number(dias) +
           QStringLiteral(" dias configurado nos parametros de produção, aba Pesagem Desossa!");
}

QString NumeroPrimeiraEtiqueta(const QString& formato, double valor, bool imprimeEmpresa,
                               const QString& codigoFabrica) {
    QString numero =
        FormatarNumero(formato.trimmed().isEmpty() ? QStringLiteral("000000000") : formato, valor);
    if (imprimeEmpresa) {
        bool ok = false;
        const double fabrica = codigoFabrica.trimmed().toDouble(&ok);
        // A plant code that is blank or not a number makes the whole result empty, rather than a
        // number without the plant.
        if (!ok) return {};
        numero += FormatarNumero(QStringLiteral("000"), fabrica);
    }
    return numero;
}

Peso TaraEtiqueta(Peso pTara, Peso carretilha, Peso gancheira, Peso embalagemAgregado, Peso taraAgregada) {
    return pTara - carretilha - gancheira - embalagemAgregado + taraAgregada;
}

bool EtiquetaPorPeca(bool produtoRetornoPorPeca, bool loteRetorno, int pecas) {
    // A single piece is always one label, even on a return lot.
    return produtoRetornoPorPeca && loteRetorno && pecas > 1;
}

Peso PorPeca(Peso valor, int pecas) {
    return valor.Dividido(pecas);
}

}  // namespace RegrasConfirmacao
