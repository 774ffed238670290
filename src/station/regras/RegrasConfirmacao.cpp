#include "RegrasConfirmacao.h"

#include "Formato.h"

#include <cmath>

namespace RegrasConfirmacao {

bool DataImpressaoPermitida(const QDate& data, const QDate& hoje, int dias) {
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
        if (!ok) return {};
        numero += FormatarNumero(QStringLiteral("000"), fabrica);
    }
    return numero;
}

double Arredonda3(double x) {
    return std::round(x * 1000.0) / 1000.0;
}

double TaraEtiqueta(double pTara, double carretilha, double gancheira, double embalagemAgregado,
                    double taraAgregada) {
    double t = Arredonda3(pTara);
    t = Arredonda3(t - Arredonda3(carretilha));
    t = Arredonda3(t - Arredonda3(gancheira));
    t = Arredonda3(t - Arredonda3(embalagemAgregado));
    return t + Arredonda3(taraAgregada);
}

double PorPeca(double valor, int pecas) {
    return pecas > 0 ? Arredonda3(valor / pecas) : valor;
}

}  // namespace RegrasConfirmacao
