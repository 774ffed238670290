#include "Balancas.h"

#include "DataModule.h"
#include "EntradaProduto.h"
#include "Indicadores.h"
#include "Mensagens.h"
#include "PortaSerial.h"
#include "Settings.h"
#include "U_ImpressaoEtiquetas.h"
#include "U_ImpressaoEtiquetasLogin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTcpSocket>
#include "ModuleErrors.h"
#include "Sessao.h"
#include "U_ImpressaoEtiquetasMensagem.h"

Q_LOGGING_CATEGORY(lcBalancas, "zorva.balancas")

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
    // A reader that pads its codes with null characters: they never reach the product search.
    ComPortLeitor->SetDescartaNulos(true);
    relogio_.start();
    silencioMs_ = Settings::intValue(QStringLiteral("devices/scale_silence_ms"), 3000);
    timerPendente_.setSingleShot(true);
    timerArquivo_.setInterval(500);
    QObject::connect(&timerArquivo_, &QTimer::timeout, &form, [this] { LeArquivo(); });
    QObject::connect(&timerPendente_, &QTimer::timeout, &form, [this] { ProcessaPendentes(); });
    timerReconexao_.setSingleShot(true);
    QObject::connect(&timerReconexao_, &QTimer::timeout, &form, [this] {
        const TParametrizacaoPeriferico& p = form_.estado.parametroPeriferico;
        if (fechando_ || SocketBalanca->state() != QAbstractSocket::UnconnectedState) return;
        qCInfo(lcBalancas) << "reconnecting the network scale" << p.balancaIP << p.balancaIpPorta;
        SocketBalanca->connectToHost(p.balancaIP, p.balancaIpPorta);
    });
    QObject::connect(ComDataPacketBalanca, &TComDataPacket::Packet, &form,
                     [this](const QString& s) { RecebePacote(s); });
    // A code read is handled after the port's handler (its messages open their own event loops).
    QObject::connect(
        ComDataPacketLeitor, &TComDataPacket::Packet, &form,
        [this](const QString& s) { DataPacketLeitorPacket(s); }, Qt::QueuedConnection);
    QObject::connect(SocketBalanca, &QTcpSocket::readyRead, &form, [this] { RecebeSocket(); });
    QObject::connect(SocketBalanca, &QTcpSocket::connected, &form, [this] {
        esperaReconexaoMs_ = 500;
        reconectando_ = false;
        qCInfo(lcBalancas) << "network scale connected";
    });
    QObject::connect(SocketBalanca, &QTcpSocket::errorOccurred, &form, [this](QAbstractSocket::SocketError) {
        qCWarning(lcBalancas) << "network scale:" << SocketBalanca->errorString();
    });
    // A network scale that drops is called again, waiting longer each time (0.5 s doubling up to 10 s).
    QObject::connect(SocketBalanca, &QTcpSocket::disconnected, &form, [this] { ReconectaDepois(); });
    QObject::connect(SocketBalanca, &QTcpSocket::stateChanged, &form,
                     [this](QAbstractSocket::SocketState st) {
                         if (st == QAbstractSocket::UnconnectedState && reconectando_) ReconectaDepois();
                     });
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

QString BalancasEstacao::ModeloSelecionado() {
    if (!qryBalanca.Active() || qryBalanca.IsEmpty()) return {};
    const double item = ItemSelecionado();
    const int atual = qryBalanca.RecNo();
    QString modelo;
    if (qryBalanca.Locate(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"), {item}))
        modelo = qryBalanca.FieldByName(QStringLiteral("NOME_MODELO_BALANCA")).AsString();
    if (atual > 0) qryBalanca.SetRecNo(atual);
    return modelo;
}

bool BalancasEstacao::AguardaPesagemConsultada() {
    if (form_.estado.parametroPeriferico.protocoloBalancaPrix != 1 || form_.CheckBox5->isChecked() ||
        form_.Edit2->text().trimmed().isEmpty())
        return false;
    form_.BitBtn3->setEnabled(true);
    form_.LedConfirma->Ligar(true);
    form_.lblPesoBruto->setText(QStringLiteral("Aguardando pesagem..."));
    form_.lblPesoLiq->setText(QStringLiteral("0.000"));
    return true;
}

void BalancasEstacao::ConfiguraProtocolo() {
    protocolos.Configura(form_.estado.parametroPeriferico, ModeloSelecionado());
    timerPendente_.stop();
}

ContextoPesagem BalancasEstacao::Contexto() const {
    const EstadoEstacao& s = form_.estado;
    ContextoPesagem c;
    c.pesagemAtiva = s.pesagemAtiva;
    c.parametrizado = s.parametrizado;
    c.detalhesAbertos = s.detalhesProdutoAbertos;
    c.limite_peso = s.limite_peso.kg();
    c.validaPesoMinimoMaximo = s.validaPesoMinimoMaximo;
    c.descricaoProduto = form_.Label5->text();
    c.p_tara = s.p_tara.kg();
    c.taraAgregada = s.taraAgregada.kg();
    c.vUtilizaEmbalagemPlastica = s.vUtilizaEmbalagemPlastica ? 1 : 0;
    c.pesagemAutomatica = form_.CheckBox2->isChecked();
    c.pesoPadrao = form_.CheckBox5->isChecked();
    c.arquivoBalanca = !form_.Login()->arquivo_balanca.isEmpty();
    c.origemT = form_.Login()->v_origem == u"T";
    return c;
}

void BalancasEstacao::Aplica(const LeituraBalanca& r) {
    if (r.exibePeso) {
        form_.lblPesoBruto->setText(r.textoPesoBruto);
        form_.lblPesoLiq->setText(r.textoPesoLiquido);
        form_.estado.Peso_Gravar = Peso::Kg(r.Peso_Gravar);
    }
    if (r.prontidao != Prontidao::Inalterada) {
        const bool pronta = r.prontidao == Prontidao::Pronta;
        form_.BitBtn3->setEnabled(pronta);
        form_.LedConfirma->Ligar(pronta);
    }
    // A message or a confirmation asked for by a frame runs after the device's handler, never inside it.
    QPointer<TF_ImpressaoEtiquetas> form(&form_);
    if (!r.erro.isEmpty()) {
        const QString erro = r.erro;
        QTimer::singleShot(0, &form_, [form, erro] {
            if (form) Mensagens::Erro(form, erro);
        });
    }
    if (r.disparaConfirmacao || r.confirmaPrt1) {
        const bool doPacote = r.confirmaPrt1;
        QTimer::singleShot(0, &form_, [form, doPacote] {
            if (form) form->DisparaConfirmacaoPesagem(doPacote);
        });
    }
    if (r.pendente) {
        const qint64 espera = protocolos.EsperaPendente(Agora());
        if (espera >= 0) timerPendente_.start(static_cast<int>(espera));
    }
}

void BalancasEstacao::RecebePacote(const QString& pacote) {
    ultimoQuadroMs_ = Agora();
    Aplica(protocolos.RecebePacote(pacote, Contexto(), Agora()));
}

void BalancasEstacao::RecebeSocket() {
    ultimoQuadroMs_ = Agora();
    const QString dados = QString::fromLatin1(SocketBalanca->readAll());
    Aplica(protocolos.RecebeSocket(dados, Contexto(), Agora()));
}

void BalancasEstacao::ProcessaPendentes() {
    while (auto r = protocolos.ProcessaPendente(Contexto(), Agora())) Aplica(*r);
    const qint64 espera = protocolos.EsperaPendente(Agora());
    if (espera >= 0) timerPendente_.start(static_cast<int>(espera));
}

void BalancasEstacao::ReconectaDepois() {
    const TParametrizacaoPeriferico& p = form_.estado.parametroPeriferico;
    if (fechando_ || p.balancaComunicacao != u"I") return;
    if (timerReconexao_.isActive()) return;
    reconectando_ = true;
    timerReconexao_.start(esperaReconexaoMs_);
    esperaReconexaoMs_ = qMin(esperaReconexaoMs_ * 2, 10000);
}

// An open scale that has sent no frame for the silence time (counted from its opening when it never sent).
bool BalancasEstacao::Silenciosa() const {
    if (!PortaBalancaAberta()) return false;
    const qint64 desde = ultimoQuadroMs_ >= 0 ? ultimoQuadroMs_ : aberturaMs_;
    return desde >= 0 && relogio_.elapsed() - desde > silencioMs_;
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
    // Hidden without serial devices; with one scale it shows which, greyed.
    const bool semPorta = form_.estado.parametroPeriferico.TerminalSemPortaSerial != 0;
    form_.cmbBalanca->setVisible(!semPorta);
    form_.cmbBalanca->setEnabled(form_.cmbBalanca->count() != 1);
}

void BalancasEstacao::cmbBalancaClick() {
    // The packets wait while the scale changes; they flow again whatever happens.
    ComDataPacketBalanca->SetComPort(nullptr);
    const auto fim = qScopeGuard([this] {
        if (ComPortBalanca->isOpen()) ComDataPacketBalanca->SetComPort(ComPortBalanca);
    });
    EstadoEstacao& s = form_.estado;
    s.parametroPeriferico = CarregarParametrizacaoPeriferico(
        static_cast<int>(form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble()), NomeEstacao(),
        static_cast<int>(ItemSelecionado()));
    ConfiguraProtocolo();
    if (s.parametroPeriferico.TerminalSemPortaSerial != 0) return;
    if (s.parametroPeriferico.TipoRotinaBalanca == u"G") ConfiguraBalanca();
    // The serial port of a scale left behind stays open; a network scale is dropped for a serial one.
    if (s.parametroPeriferico.balancaComunicacao != u"I")
        FecharDispositivo(SocketBalanca);
    else
        FecharDispositivo(ComPortBalanca);
    AbreBalancaSelecionada();
    if (AguardaPesagemConsultada()) return;
    form_.lblPesoBruto->setText(QStringLiteral("0.00"));
    form_.BitBtn3->setEnabled(false);
    form_.LedConfirma->Ligar(false);
}

void BalancasEstacao::Liga() {
    const QString arquivo = form_.Login()->arquivo_balanca;
    if (arquivo.isEmpty()) return;
    Aplica(protocolos.Liga());
    QFile::remove(arquivo);
    timerArquivo_.start();
}

void BalancasEstacao::Desliga() {
    timerArquivo_.stop();
}

void BalancasEstacao::LeArquivo() {
    const QString arquivo = form_.Login()->arquivo_balanca;
    if (form_.Edit2->text().trimmed().isEmpty() || !QFile::exists(arquivo)) return;
    QString linha;
    {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) linha = QString::fromLatin1(f.readLine()).trimmed();
    }
    if (!form_.estado.verifica_tara) form_.Atualiza_Tara();
    const std::optional<LeituraBalanca> r = protocolos.LeituraArquivo(linha, Contexto());
    // Read or not, the file goes (a few tries): the other program writes the next weight.
    for (int i = 0; i < 3 && QFile::exists(arquivo); ++i) QFile::remove(arquivo);
    if (r) Aplica(*r);
}

void BalancasEstacao::DataPacketLeitorPacket(const QString& codigoLido) {
    form_.b_Liga->setChecked(false);
    form_.Edit2->clear();
    form_.Label5->clear();
    form_.AdrockSpinEdit1->setValue(0);
    const QString codigo = codigoLido.trimmed();
    if (codigo.isEmpty() || !form_.Edit2->isEnabled()) return;
    if (IdentificaProdutoCodigoBarra()) {
        form_.estado.codigo_produto_old.clear();
        LocalizaProdutoEAN(codigo);
        // The code written into the product field is a reader's whole code: nothing left to clear.
        form_.Entrada().TimerLeitorUSB->stop();
    } else {
        form_.Edit2->setText(codigo);
        form_.Edit2Exit();
    }
    ComPortLeitor->LimparBuffers();
}

void BalancasEstacao::LocalizaProdutoEAN(const QString& codigo) {
    EstadoEstacao& s = form_.estado;
    zdb::Query q(&ModuleDatabase());
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 4902*/ PR.CODIGO_PRODUTO FROM ZORVA_VEN.PRODUTO PR "
                       "JOIN ZORVA_VEN.PRODUTO_EAN PRE ON PRE.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO "
                       "WHERE PRE.CODIGO_EMPRESA = :CODIGO_EMPRESA AND PRE.PADRAO = :PADRAO AND "
                       "PRE.CODIGO_EAN = :CODIGO_EAN"));
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .SetAsFloat(form_.Linha(QStringLiteral("CODIGO_EMPRESA")).toDouble());
    q.ParamByName(QStringLiteral("PADRAO")).SetAsString(QStringLiteral("13"));
    q.ParamByName(QStringLiteral("CODIGO_EAN")).SetAsString(codigo);
    q.Open();
    const auto fim = qScopeGuard([&s] { s.codigoEAN13Lido.clear(); });
    if (!q.IsEmpty()) {
        if (form_.Edit2->text().isEmpty()) s.codigoEAN13LidoOld.clear();
        form_.Edit2->setText(q.Fields(0).AsString());
        if (s.codigoEAN13LidoOld != codigo) s.codigoEAN13LidoOld.clear();
        s.codigoEAN13Lido = codigo;
        form_.Edit2Exit();
        s.codigoEAN13LidoOld = codigo;
        return;
    }
    form_.Edit2->clear();
    form_.b_Liga->setChecked(false);
    if (form_.F_ImpressaoEtiquetasMensagem)
        form_.F_ImpressaoEtiquetasMensagem->Aviso(
            QStringLiteral("Produto não localizado. Verifique o código GTIN-13 informado."), 15);
    form_.Label17->clear();
    form_.Label22->clear();
    form_.Label16->clear();
    form_.Edit2Exit();
    if (form_.Edit2->isEnabled()) form_.Edit2->setFocus();
    s.codigoEAN13LidoOld.clear();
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
    fechando_ = false;
    aberturaMs_ = Agora();
    ultimoQuadroMs_ = -1;
    ConfiguraProtocolo();
    if (p.balancaComunicacao == u"I") {
        // Connecting goes on in the background; a scale that is not there yet is called again.
        reconectando_ = true;
        esperaReconexaoMs_ = 500;
        SocketBalanca->abort();
        SocketBalanca->connectToHost(p.balancaIP, p.balancaIpPorta);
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
    // Lines that identify the product to produce by its bar code (and do not look the order up by one).
    return form_.Linha(QStringLiteral("LOCALIZA_OP_SAID_PROD_CODBARRA")).toDouble() == 0 &&
           form_.Linha(QStringLiteral("IDENTIFICA_PRODUTO_PRODUZIR")).toString() == u"B";
}

QString BalancasEstacao::Situacao(bool* bom) const {
    const TParametrizacaoPeriferico& p = form_.estado.parametroPeriferico;
    if (form_.cmbBalanca->count() == 0) {
        if (bom) *bom = false;
        return QStringLiteral("Balança: nenhuma parametrizada");
    }
    const QString porta = p.balancaComunicacao == u"I"
                              ? QStringLiteral("%1:%2").arg(p.balancaIP).arg(p.balancaIpPorta)
                              : p.PortaComunicacao;
    const QString nome = porta.isEmpty() ? QStringLiteral("-") : porta;
    if (Silenciosa()) {
        if (bom) *bom = false;
        return QStringLiteral("Balança: %1 sem leitura").arg(nome);
    }
    if (bom) *bom = PortaBalancaAberta();
    if (PortaBalancaAberta()) return QStringLiteral("Balança: %1 conectada").arg(nome);
    if (reconectando_) return QStringLiteral("Balança: %1 reconectando...").arg(nome);
    return QStringLiteral("Balança: %1 desconectada").arg(nome);
}

void BalancasEstacao::FechaTudo() {
    fechando_ = true;
    reconectando_ = false;
    timerReconexao_.stop();
    timerPendente_.stop();
    ComDataPacketBalanca->SetComPort(nullptr);
    ComDataPacketLeitor->SetComPort(nullptr);
    FecharDispositivo(ComPortBalanca);
    FecharDispositivo(SocketBalanca);
    FecharDispositivo(ComPortLeitor);
    lista_.clear();
}
