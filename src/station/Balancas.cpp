#include "Balancas.h"

#include "DataModule.h"
#include "PortaSerial.h"
#include "U_ImpressaoEtiquetas.h"

#include <QComboBox>
#include <QTcpSocket>

BalancasEstacao::BalancasEstacao(TF_ImpressaoEtiquetas& form)
    : qryBalanca(&ModuleDatabase()),
      ComPortBalanca(new TComPort(&form)),
      ComDataPacketBalanca(new TComDataPacket(&form)),
      SocketBalanca(new QTcpSocket(&form)),
      ComPortLeitor(new TComPort(&form)),
      ComDataPacketLeitor(new TComDataPacket(&form)),
      form_(form) {
    ComPortBalanca->setObjectName(QStringLiteral("ComPortBalanca"));
    ComDataPacketBalanca->setObjectName(QStringLiteral("ComDataPacketBalanca"));
    ComPortLeitor->setObjectName(QStringLiteral("ComPortLeitor"));
    qryBalanca.SetSQL(QStringLiteral(
        "SELECT /*PRG# 4902*/ PB.ID_PARAMETRO_BALANCA_ITEM, PB.ID_PARAMETRO_BALANCA, PB.ID_BALANCA, "
        "B.NOME_MODELO_BALANCA,"
        "       COALESCE(PB.DESCRICAO, B.NOME_MODELO_BALANCA) AS DESCRICAO, PB.PORTA, PB.PADRAO"
        "  FROM ZORVA_PCP.PARAMETRO_BALANCA_ITEM PB"
        "  JOIN ZORVA_PCP.BALANCA B ON B.ID_BALANCA = PB.ID_BALANCA"
        "  JOIN ZORVA_PCP.PARAMETRO_BALANCA P ON P.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA"
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND UPPER(P.ESTACAO) = UPPER(:NOME_ESTACAO)"
        " ORDER BY PB.PADRAO DESC, PB.ID_PARAMETRO_BALANCA_ITEM"));
}

BalancasEstacao::~BalancasEstacao() {
    FechaTudo();
}

bool BalancasEstacao::AbreLista(double codigoEmpresa, const QString& nomeEstacao) {
    qryBalanca.Close();
    qryBalanca.ParamByName(QStringLiteral("NOME_ESTACAO")).SetAsString(nomeEstacao);
    qryBalanca.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    qryBalanca.Open();
    const QSignalBlocker bloqueio(form_.cmbBalanca);
    form_.cmbBalanca->clear();
    for (qryBalanca.First(); !qryBalanca.Eof(); qryBalanca.Next())
        form_.cmbBalanca->addItem(
            qryBalanca.FieldByName(QStringLiteral("DESCRICAO")).AsString(),
            qryBalanca.FieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).AsFloat());
    qryBalanca.First();
    form_.cmbBalanca->setCurrentIndex(qryBalanca.IsEmpty() ? -1 : 0);
    return !qryBalanca.IsEmpty();
}

double BalancasEstacao::ItemSelecionado() const {
    const int i = form_.cmbBalanca->currentIndex();
    return i < 0 ? 0 : form_.cmbBalanca->itemData(i).toDouble();
}

void BalancasEstacao::MontaListaBalancas() {
    lista_.clear();
    if (qryBalanca.Active())
        for (qryBalanca.First(); !qryBalanca.Eof(); qryBalanca.Next())
            lista_.push_back({qryBalanca.FieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).AsFloat(),
                              qryBalanca.FieldByName(QStringLiteral("DESCRICAO")).AsString()});
    if (qryBalanca.Active()) qryBalanca.First();
    listaMontada_ = true;
}

void BalancasEstacao::ExibeSelecaoBalanca() {
    form_.cmbBalanca->setVisible(form_.cmbBalanca->count() > 1);
}

void BalancasEstacao::ConectaLeitor() {
    const TParametrizacaoPeriferico& p = form_.estado.parametroPeriferico;
    if (p.TipoLeitor == u"S") AbrirLeitorSerial(ComPortLeitor, ComDataPacketLeitor, p);
}

void BalancasEstacao::FechaLeitor() {
    FecharDispositivo(ComPortLeitor);
}

void BalancasEstacao::AbreBalancaSelecionada() {
    const TParametrizacaoPeriferico& p = form_.estado.parametroPeriferico;
    if (p.balancaComunicacao.compare(QStringLiteral("TCP"), Qt::CaseInsensitive) == 0) {
        AbrirDispositivoBalanca(SocketBalanca, p);
        return;
    }
    if (AbrirDispositivoBalanca(ComPortBalanca, p)) ComDataPacketBalanca->SetComPort(ComPortBalanca);
}

void BalancasEstacao::ConfiguraBalanca() {
    const TParametrizacaoPeriferico& p = form_.estado.parametroPeriferico;
    ComDataPacketBalanca->StartString =
        p.CaracterInicio ? QByteArray(1, static_cast<char>(p.CaracterInicio)) : QByteArray();
    ComDataPacketBalanca->StopString =
        p.CaracterFim ? QByteArray(1, static_cast<char>(p.CaracterFim)) : QByteArray();
}

bool BalancasEstacao::PortaBalancaAberta() const {
    return ComPortBalanca->isOpen() || SocketBalanca->state() == QAbstractSocket::ConnectedState;
}

bool BalancasEstacao::PortaLeitorAberta() const {
    return ComPortLeitor->isOpen();
}

void BalancasEstacao::LimpaBuffersBalanca() {
    if (ComPortBalanca->isOpen()) ComPortBalanca->LimparBuffers();
}

bool BalancasEstacao::IdentificaProdutoCodigoBarra() const {
    const TParametrizacaoPeriferico& p = form_.estado.parametroPeriferico;
    return !p.TipoLeitor.trimmed().isEmpty() && p.TerminalSemPortaSerial == 0;
}

QString BalancasEstacao::Situacao(bool* bom) const {
    const TParametrizacaoPeriferico& p = form_.estado.parametroPeriferico;
    if (form_.cmbBalanca->count() == 0) {
        if (bom) *bom = false;
        return QStringLiteral("Balança: nenhuma parametrizada");
    }
    const QString porta = p.balancaComunicacao.compare(QStringLiteral("TCP"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral("%1:%2").arg(p.balancaIP).arg(p.balancaIpPorta)
                              : p.PortaComunicacao;
    if (bom) *bom = PortaBalancaAberta();
    return PortaBalancaAberta() ? QStringLiteral("Balança: %1 conectada").arg(porta)
                                : QStringLiteral("Balança: %1 desconectada")
                                      .arg(porta.isEmpty() ? QStringLiteral("-") : porta);
}

void BalancasEstacao::FechaTudo() {
    ComDataPacketBalanca->SetComPort(nullptr);
    ComDataPacketLeitor->SetComPort(nullptr);
    FecharDispositivo(ComPortBalanca);
    FecharDispositivo(SocketBalanca);
    FecharDispositivo(ComPortLeitor);
    lista_.clear();
}
