#include "Balancas.h"

#include "ArquivoPeso.h"
#include "ConexaoBanco.h"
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
    : protocolos(form.estado.pesagem),
      qryBalanca(&ModuleDatabase()),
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
    // Every handler below runs guarded: nothing a device or a timer brings escapes into the event loop.
    timerPendente_.setSingleShot(true);
    timerArquivo_.setInterval(500);
    QObject::connect(&timerArquivo_, &QTimer::timeout, &form, [this] { Protegido([this] { LeArquivo(); }); });
    QObject::connect(&timerPendente_, &QTimer::timeout, &form,
                     [this] { Protegido([this] { ProcessaPendentes(); }); });
    timerVigia_.setInterval(100);
    QObject::connect(&timerVigia_, &QTimer::timeout, &form, [this] { Protegido([this] { Vigia(); }); });
    timerVigia_.start();
    timerReabertura_.setSingleShot(true);
    QObject::connect(&timerReabertura_, &QTimer::timeout, &form,
                     [this] { Protegido([this] { ReabreSerial(); }); });
    timerReconexao_.setSingleShot(true);
    QObject::connect(&timerReconexao_, &QTimer::timeout, &form, [this] {
        Protegido([this] {
            const TParametrizacaoPeriferico& p = form_.estado.parametroPeriferico;
            if (fechando_ || SocketBalanca->state() != QAbstractSocket::UnconnectedState) return;
            qCInfo(lcBalancas) << "reconnecting the network scale" << p.balancaIP << p.balancaIpPorta;
            SocketBalanca->connectToHost(p.balancaIP, p.balancaIpPorta);
        });
    });
    // Another product: its tare is tried again by the weight file's reading.
    QObject::connect(form.Edit2, &QLineEdit::textChanged, &form, [this] { taraFalhou_ = false; });
    QObject::connect(ComDataPacketBalanca, &TComDataPacket::Packet, &form,
                     [this](const QString& s) { Protegido([this, &s] { RecebePacote(s); }); });
    QObject::connect(
        ComPortBalanca, &QSerialPort::errorOccurred, &form,
        [this](QSerialPort::SerialPortError e) { Protegido([this, e] { PortaSerialFalhou(e); }); });
    // A code read is handled after the port's handler (its messages open their own event loops).
    QObject::connect(
        ComDataPacketLeitor, &TComDataPacket::Packet, &form,
        [this](const QString& s) { Protegido([this, s] { DataPacketLeitorPacket(s); }); },
        Qt::QueuedConnection);
    QObject::connect(SocketBalanca, &QTcpSocket::readyRead, &form,
                     [this] { Protegido([this] { RecebeSocket(); }); });
    QObject::connect(SocketBalanca, &QTcpSocket::connected, &form, [this] {
        Protegido([this] {
            esperaReconexaoMs_ = 500;
            reconectando_ = false;
            // A new connection starts a new stream: nothing of the old one is the start of its frames.
            protocolos.LimpaFluxo();
            aberturaMs_ = Agora();
            ultimoQuadroMs_ = -1;
            qCInfo(lcBalancas) << "network scale connected";
        });
    });
    QObject::connect(SocketBalanca, &QTcpSocket::errorOccurred, &form, [this](QAbstractSocket::SocketError) {
        qCWarning(lcBalancas) << "network scale:" << SocketBalanca->errorString();
    });
    // A network scale that drops is called again, waiting longer each time (0.5 s doubling up to 10 s).
    // What it showed is no reading of now: the weighing is disarmed at once and half a frame received
    // before the drop is dropped too.
    QObject::connect(SocketBalanca, &QTcpSocket::disconnected, &form, [this] {
        Protegido([this] {
            protocolos.LimpaFluxo();
            if (!fechando_) Desarma("the network scale disconnected");
            ReconectaDepois();
        });
    });
    QObject::connect(SocketBalanca, &QTcpSocket::stateChanged, &form,
                     [this](QAbstractSocket::SocketState st) {
                         Protegido([this, st] {
                             if (st == QAbstractSocket::UnconnectedState && reconectando_) ReconectaDepois();
                         });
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
    // No weighing is taken while the plant database cannot record it.
    c.pesagemAtiva = s.pesagemAtiva && ConexaoBanco::Disponivel();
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
        if (desatualizado_) {
            desatualizado_ = false;
            form_.lblPesoBruto->setEnabled(true);
            form_.lblPesoLiq->setEnabled(true);
        }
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
            if (form) Guarded(form, [&] { form->DisparaConfirmacaoPesagem(doPacote); });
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
    const QString dados = QString::fromLatin1(SocketBalanca->readAll());
    const LeituraBalanca r = protocolos.RecebeSocket(dados, Contexto(), Agora());
    // Bytes that make no frame are no reading: the scale stays silent until a frame is cut.
    if (r.quadros > 0) ultimoQuadroMs_ = Agora();
    Aplica(r);
}

template <typename F>
void BalancasEstacao::Protegido(F&& f) {
    try {
        f();
    } catch (const SilentAbort&) {
    } catch (...) {
        Reporta(std::current_exception());
    }
}

void BalancasEstacao::Reporta(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        qCWarning(lcBalancas) << "device handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcBalancas) << "device handler failed";
        return;
    }
    // One report at a time: a failure repeated by every frame is not a pile of messages.
    if (erroPendente_) return;
    erroPendente_ = true;
    QPointer<TF_ImpressaoEtiquetas> form(&form_);
    QTimer::singleShot(0, &form_, [this, form, erro] {
        if (!form) return;
        try {
            std::rethrow_exception(erro);
        } catch (const std::exception& e) {
            ModuleErrors::Handle(form, e);
        } catch (...) {
        }
        erroPendente_ = false;
    });
}

bool BalancasEstacao::BalancaFonteDoPeso() const {
    const EstadoEstacao& s = form_.estado;
    return s.parametroPeriferico.TerminalSemPortaSerial == 0 &&
           s.parametroPeriferico.protocoloBalancaPrix != 1 && !form_.CheckBox5->isChecked() &&
           form_.Login()->arquivo_balanca.isEmpty();
}

void BalancasEstacao::Desarma(const char* motivo) {
    if (!BalancaFonteDoPeso()) {
        // Not the weighing's weights: only the readings go.
        protocolos.EsqueceLeituras();
        return;
    }
    if (desatualizado_) return;
    qCWarning(lcBalancas) << "weighing disarmed:" << motivo;
    desatualizado_ = true;
    protocolos.EsqueceLeituras();
    timerPendente_.stop();
    form_.BitBtn3->setEnabled(false);
    form_.LedConfirma->Ligar(false);
    form_.lblPesoBruto->setEnabled(false);
    form_.lblPesoLiq->setEnabled(false);
}

// Every 100 ms: a scale whose frames stopped disarms the weighing; a serial scale whose port went away is
// looked for again.
void BalancasEstacao::Vigia() {
    if (fechando_) return;
    // Once per silence: the readings are forgotten again only after a frame came in between.
    const bool silenciosa = Silenciosa();
    if (silenciosa && !silencioVisto_) Desarma("the scale is silent");
    silencioVisto_ = silenciosa;
    if (serialAberta_ && !ComPortBalanca->isOpen() && !reabrindo_ &&
        form_.estado.parametroPeriferico.balancaComunicacao != u"I") {
        Desarma("the scale's serial port closed");
        ReabreSerialDepois();
    }
}

void BalancasEstacao::PortaSerialFalhou(QSerialPort::SerialPortError erro) {
    // A port that can no longer be read (the device gone, the other side closed): closed, looked for again.
    // (Failures to open it are the opening's business.)
    if (fechando_ || !ComPortBalanca->isOpen()) return;
    if (erro != QSerialPort::ResourceError && erro != QSerialPort::ReadError) return;
    qCWarning(lcBalancas) << "scale serial port:" << ComPortBalanca->errorString();
    ComDataPacketBalanca->SetComPort(nullptr);
    ComPortBalanca->close();
    Desarma("the scale's serial port closed");
    ReabreSerialDepois();
}

void BalancasEstacao::ReabreSerialDepois() {
    if (fechando_ || !serialAberta_ || timerReabertura_.isActive()) return;
    reabrindo_ = true;
    timerReabertura_.start(esperaReaberturaMs_);
    esperaReaberturaMs_ = qMin(esperaReaberturaMs_ * 2, 5000);
}

// The serial scale's port again, with the settings it had: quietly (no warning box every few seconds) until
// the port is back.
void BalancasEstacao::ReabreSerial() {
    reabrindo_ = false;
    if (fechando_ || !serialAberta_ || form_.estado.parametroPeriferico.balancaComunicacao == u"I") return;
    if (!ComPortBalanca->isOpen()) {
        ComPortBalanca->clearError();
        if (!ComPortBalanca->Abrir()) {
            ReabreSerialDepois();
            return;
        }
        qCInfo(lcBalancas) << "scale serial port open again:" << ComPortBalanca->Porta();
    }
    esperaReaberturaMs_ = 500;
    ComPortBalanca->LimparBuffers();
    ComDataPacketBalanca->SetComPort(ComPortBalanca);
    protocolos.EsqueceLeituras();
    aberturaMs_ = Agora();
    ultimoQuadroMs_ = -1;
}

// What the previous scale showed and counted is no reading of the one selected now.
void BalancasEstacao::EsqueceBalanca() {
    protocolos.EsqueceLeituras();
    timerPendente_.stop();
    ComDataPacketBalanca->Limpar();
    form_.estado.Peso_Gravar = Peso();
    form_.lblPesoLiq->setText(QStringLiteral("0.000"));
    desatualizado_ = false;
    form_.lblPesoBruto->setEnabled(true);
    form_.lblPesoLiq->setEnabled(true);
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
    if (!PortaBalancaAberta() || form_.estado.parametroPeriferico.protocoloBalancaPrix == 1) return false;
    const qint64 desde = ultimoQuadroMs_ >= 0 ? ultimoQuadroMs_ : aberturaMs_;
    return desde >= 0 && relogio_.elapsed() - desde > silencioMs_;
}

bool BalancasEstacao::AbreLista(double codigoEmpresa, const QString& nomeEstacao) {
    qryBalanca.Close();
    qryBalanca.ParamByName(QStringLiteral("NOME_ESTACAO")).SetAsString(nomeEstacao);
    qryBalanca.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    qryBalanca.Open();
    empresaLista_ = codigoEmpresa;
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
    EsqueceBalanca();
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
    if (form_.Login()->arquivo_balanca.isEmpty()) return;
    taraFalhou_ = false;
    arquivoIlegivel_ = false;
    Aplica(protocolos.Liga());
    // A weight written before the switch was turned on is no weight of now: read, it goes unused.
    ArquivoPeso arquivo(form_.Login()->arquivo_balanca);
    if (const auto linha = arquivo.LePrimeiraLinha(); linha && LinhaEhPeso(*linha)) arquivo.RemoveLido();
    timerArquivo_.start();
}

void BalancasEstacao::Desliga() {
    timerArquivo_.stop();
}

bool BalancasEstacao::LinhaEhPeso(const QString& linha) const {
    const QString& modelo = protocolos.Modelo();
    return ProtocolosBalanca::ModeloLeArquivo(modelo) &&
           ProtocolosBalanca::LePesoArquivo(linha, modelo, form_.Login()->v_origem == u"T", 0).has_value();
}

void BalancasEstacao::LeArquivo() {
    // A tick while the previous one waits (a message of the tare) is skipped.
    if (lendoArquivo_ || form_.Edit2->text().trimmed().isEmpty()) return;
    lendoArquivo_ = true;
    const auto fim = qScopeGuard([this] { lendoArquivo_ = false; });
    ArquivoPeso arquivo(form_.Login()->arquivo_balanca);
    const std::optional<QString> linha = arquivo.LePrimeiraLinha();
    if (!linha) return;
    if (!LinhaEhPeso(*linha)) {
        // Not a weight (a file being written, another file): left where it is, said once.
        if (!arquivoIlegivel_)
            qCWarning(lcBalancas) << "weight file" << arquivo.caminho() << "holds no weight of the model"
                                  << protocolos.Modelo() << ":" << linha->left(40);
        arquivoIlegivel_ = true;
        return;
    }
    arquivoIlegivel_ = false;
    if (!form_.estado.verifica_tara) {
        // Without the tare there is no net weight: no weight until the product (or the switch) changes, so
        // that the tare's message is not repeated every half second.
        if (taraFalhou_) return;
        try {
            form_.Atualiza_Tara();
        } catch (...) {
            taraFalhou_ = true;
            protocolos.EsqueceLeituras();
            form_.BitBtn3->setEnabled(false);
            form_.LedConfirma->Ligar(false);
            qCWarning(lcBalancas)
                << "no tare for the weight file's reading; waiting for the product to change";
            try {
                throw;
            } catch (const SilentAbort&) {
            } catch (...) {
                Reporta(std::current_exception());
            }
            return;
        }
    }
    const std::optional<LeituraBalanca> r = protocolos.LeituraArquivo(*linha, Contexto());
    // The reading is taken: the file goes (unless a newer one replaced it meanwhile), so that the other
    // program writes the next weight.
    arquivo.RemoveLido();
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
    protocolos.EsqueceLeituras();
    timerReabertura_.stop();
    reabrindo_ = false;
    esperaReaberturaMs_ = 500;
    if (p.balancaComunicacao == u"I") {
        serialAberta_ = false;
        // Connecting goes on in the background; a scale that is not there yet is called again.
        reconectando_ = true;
        esperaReconexaoMs_ = 500;
        SocketBalanca->abort();
        protocolos.LimpaFluxo();
        SocketBalanca->connectToHost(p.balancaIP, p.balancaIpPorta);
        return;
    }
    // The packets of this scale's frames, whatever its routine: the delimiters of the scale before it
    // would never find a frame of this one.
    ConfiguraBalanca();
    serialAberta_ = !p.PortaComunicacao.trimmed().isEmpty();
    if (AbrirDispositivoBalanca(ComPortBalanca, p)) {
        ComDataPacketBalanca->SetComPort(ComPortBalanca);
    } else if (serialAberta_) {
        // The port is not there now: it is looked for again, quietly, until it is.
        ReabreSerialDepois();
    }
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
    if (reconectando_ || reabrindo_) return QStringLiteral("Balança: %1 reconectando...").arg(nome);
    return QStringLiteral("Balança: %1 desconectada").arg(nome);
}

void BalancasEstacao::FechaTudo() {
    fechando_ = true;
    reconectando_ = false;
    reabrindo_ = false;
    serialAberta_ = false;
    timerReconexao_.stop();
    timerReabertura_.stop();
    timerPendente_.stop();
    timerArquivo_.stop();
    ComDataPacketBalanca->SetComPort(nullptr);
    ComDataPacketLeitor->SetComPort(nullptr);
    FecharDispositivo(ComPortBalanca);
    FecharDispositivo(SocketBalanca);
    FecharDispositivo(ComPortLeitor);
    lista_.clear();
}
