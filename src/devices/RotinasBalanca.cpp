/*
 * Loads a station's peripheral configuration from the module's database into
 * TParametrizacaoPeriferico, then uses it to open, probe and close the scale (serial port or TCP
 * socket) and the serial bar-code reader. The configuration query is built once, merging item,
 * station and model columns with NVL, and CarregarParametrizacaoPeriferico appends the item filter
 * and maps each column into a field. AbrirDispositivoBalanca and AbrirLeitorSerial both begin with
 * FecharDispositivo, which writes an open serial port's settings to PORT.INI in the working
 * folder, so an unconfigured open can load them back later. Every warning goes through
 * AvisosPeriferico::Mostrar, which calls the installed display function or falls back to the log.
 */
#include "RotinasBalanca.h"

#include "ArquivosPrivados.h"
#include "DataModule.h"
#include "Dispositivos.h"
#include "PortaSerial.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cmath>

using zdb::Query;
using zdb::Value;

// Every qCWarning here, including the fallback of AvisosPeriferico::Mostrar, logs under this
// category.
Q_LOGGING_CATEGORY(lcPerifericos, "zorva.perifericos")

namespace {

// A function-local static, so it exists on first use; it starts empty, so Mostrar only logs until
// Definir installs a display.
AvisosPeriferico::Exibidor& exibidor() {
    static AvisosPeriferico::Exibidor e;
    return e;
}

// For example indisponivel("Leitor Serial parametrizado", "COM3") gives: Leitor Serial
// parametrizado "COM3" não existe ou está indisponível.
QString indisponivel(const QString& inicio, const QString& nome) {
    return inicio + QStringLiteral(" \"") + nome + QStringLiteral("\" não existe ou está indisponível.");
}

// A column read "as an integer": a fraction is dropped, null is 0.
qint64 inteiro(const zdb::Field& f) {
    const Value v = f.GetValue();
    if (v.isNull()) return 0;
    const double d = v.toDouble();
    // NaN or infinity cannot be cast to an integer with a defined result, so they read as 0.
    if (!std::isfinite(d)) return 0;
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<qint64>(std::trunc(d));
}

// True only for a non-null value of exactly 1.0; null, 0 or 2 all read false.
bool igualUm(const zdb::Field& f) { return !f.IsNull() && f.AsFloat() == 1.0; }

// Only the first character is kept ("S1" gives "S"); an empty text stays empty.
QString primeiroCaracter(const QString& s) { return s.left(1); }

// Only 1 and 1.5 are matched exactly; any other value, including 0 from a null column, gives two
// stop bits.
TComPort::BitsParada bitsParada(double valor) {
    if (valor == 1.0) return TComPort::BitsParada::Um;
    if (valor == 1.5) return TComPort::BitsParada::UmEMeio;
    return TComPort::BitsParada::Dois;
}

// ppNenhum, and any value outside the enum, falls through to no parity.
QSerialPort::Parity paridadePorta(TParidadePeriferico p) {
    switch (p) {
        case ppPar: return QSerialPort::EvenParity;
        case ppImpar: return QSerialPort::OddParity;
        case ppMarca: return QSerialPort::MarkParity;
        case ppEspaco: return QSerialPort::SpaceParity;
        case ppNenhum: break;
    }
    return QSerialPort::NoParity;
}

// cfNenhum, and any value outside the enum, falls through to no flow control.
QSerialPort::FlowControl fluxoPorta(TControleFluxo f) {
    switch (f) {
        case cfHardware: return QSerialPort::HardwareControl;
        case cfSoftware: return QSerialPort::SoftwareControl;
        case cfNenhum: break;
    }
    return QSerialPort::NoFlowControl;
}

// Baud rate and data bits are applied only when valid, so a 0 read from a null column leaves the
// port's current rate or bits unchanged; stop bits, parity and flow control are always set.
void configurar(TComPort* porta, const QString& nome, qint32 baud, const std::initializer_list<int>& baudsAceitos, qint32 bitsDados,
                double parada, TParidadePeriferico paridade, TControleFluxo fluxo) {
    porta->SetPorta(nome);
    if (std::find(baudsAceitos.begin(), baudsAceitos.end(), baud) != baudsAceitos.end()) porta->setBaudRate(baud);
    if (bitsDados >= 5 && bitsDados <= 8) porta->setDataBits(static_cast<QSerialPort::DataBits>(bitsDados));
    porta->SetBitsParada(bitsParada(parada));
    porta->setParity(paridadePorta(paridade));
    porta->setFlowControl(fluxoPorta(fluxo));
}

// DiretorioTrabalho already ends in "/", so the file name is appended directly; with no working
// folder the path is empty.
QString arquivoPortIni() {
    const QString pasta = DiretorioTrabalho();
    return pasta.isEmpty() ? QString() : pasta + QStringLiteral("PORT.INI");
}

// Built once on first call through a static lambda; callers copy the list and append their
// filters, so the shared text never changes. Each select line ends in a comma except the final
// P.ID_PARAMETRO_BALANCA, which keeps the column list valid.
const QStringList& sqlConfiguracao() {
    static const QStringList sql = [] {
        QStringList s{QStringLiteral("SELECT /*ROTINASBALANCA*/")};
        // Frame settings: the item's value, else the station's.
        for (const char* c : {"ARMAZENA_BUFFER", "BITS_DADOS", "BITS_PARADA", "BITS_SEGUNDOS", "CARACTER_ESTAB", "CARACTER_ZERADA",
                              "CASAS_DECIMAIS_ARREDONDA_PESO", "CONTROLE_FLUXO", "FIM_STRING", "INICIO_STRING", "INTERVALO_PESO",
                              "MASCARA_STRING_PESO", "NUMERO_DECIMAIS", "PARIDADE", "PORTA", "POSICOES_ESTAB", "POSICOES_PESO",
                              "QUANTIDADE_VERIFICACAO_PESO", "SLEEP", "TAMANHO_STRING", "UTILIZA_ESTABILIZACAO_BALANCA",
                              "VARIACAO_VERIFICACAO_PESO"})
            s << QStringLiteral("       NVL(PBI.%1, P.%1) %1,").arg(QLatin1String(c));
        // The model's name from the BALANCA join, else the station's; ROTINA is 'G' when no model
        // row joined.
        s << QStringLiteral("       NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA,")
          << QStringLiteral("       NVL(B.ROTINA, 'G') ROTINA,");
        // The item's value, else the model's.
        for (const char* c : {"FORMA_ENVIO_PESO", "POSICAO_INICIO_SEQ_PESAGEM", "TAMANHO_SEQ_PESAGEM"})
            s << QStringLiteral("       NVL(PBI.%1, B.%1) %1,").arg(QLatin1String(c));
        // The buffer size comes only from the item and is 0 when no item row joined.
        s << QStringLiteral("       NVL(PBI.TAMANHO_BUFFER, 0) TAMANHO_BUFFER,");
        // Item-only columns: they read null when no item row matched the LEFT JOIN.
        for (const char* c : {"COMANDO_LEITURA_BALANCA", "PROTOCOLO_CAPTURA_PESO", "COMUNICACAO", "ID_PARAMETRO_BALANCA_ITEM",
                              "DETECTAR_PORTA_SERIAL", "IP", "IP_PORTA"})
            s << QStringLiteral("       PBI.%1,").arg(QLatin1String(c));
        // Station-only columns, read from PARAMETRO_BALANCA whatever item is chosen.
        for (const char* c :
             {"UTILIZA_ESTABILIZACAO_BALANCAO", "PORTA_LEITOR", "TIPO_LEITOR", "STRING_INICIO_LEITOR", "STRING_FIM_LEITOR",
              "BITS_SEGUNDOS_LEITOR", "BITS_DADOS_LEITOR", "BITS_PARADA_LEITOR", "PARIDADE_LEITOR", "CONTROLE_FLUXO_LEITOR",
              "ENVIAR_FEEDBACK_LEITOR_SERIAL", "ATIVA_LEITOR_2", "PORTA_LEITOR_2", "TIPO_LEITOR_2", "STRING_INICIO_LEITOR_2",
              "STRING_FIM_LEITOR_2", "BITS_SEGUNDOS_LEITOR_2", "BITS_DADOS_LEITOR_2", "BITS_PARADA_LEITOR_2", "PARIDADE_LEITOR_2",
              "CONTROLE_FLUXO_LEITOR_2", "ENV_FEEDBACK_LEITOR_SERIAL_2", "TAMANHO_STRING_LEITOR_2", "PORTA_LEITOR_PH",
              "TIPO_LEITOR_PH", "BITS_SEGUNDOS_LEITOR_PH", "BITS_DADOS_LEITOR_PH", "BITS_PARADA_LEITOR_PH", "PARIDADE_LEITOR_PH",
              "CONTROLE_FLUXO_LEITOR_PH", "UTILIZA_LEITOR_PH", "STRING_INICIO_LEITOR_PH", "STRING_FIM_LEITOR_PH",
              "TAMANHO_MEDICAO_PH", "POSICAO_INICIO_MEDICAO_PH", "NUMERO_DECIMAIS_MEDICAO_PH", "TAMANHO_STRING_LEITOR_PH",
              "USA_SPOOL_IMPRESSAO_ETIQUETA", "TERMINAL_SEM_PORTA_SERIAL", "UTILIZA_RFID", "EQUIP_CLAS_UTILIZA",
              "EQUIP_CLAS_CONFIRMACAO_AUTO", "EQUIP_CLAS_CARC_INI_STR", "EQUIP_CLAS_CARC_FIM_STR", "EQUIP_CLAS_PORTA",
              "EQUIP_CLAS_BITS_SEGUNDOS", "EQUIP_CLAS_BITS_DADOS", "EQUIP_CLAS_BITS_PARADA", "EQUIP_CLAS_PARIDADE",
              "EQUIP_CLAS_CONTROLE_FLUXO", "EQUIP_CLAS_INICIO_TOUCINHO", "EQUIP_CLAS_TAMANHO_TOUCINHO", "EQUIP_CLAS_INICIO_LOMBO",
              "EQUIP_CLAS_TAMANHO_LOMBO", "EQUIP_CLAS_INICIO_PCM", "EQUIP_CLAS_TAMANHO_PCM", "TROCAR_PROD_BALANCA_ZERADA",
              "PORTA_IMPRESSORA_1", "PORTA_IMPRESSORA_2", "TERMINAL_DIF"})
            s << QStringLiteral("       P.%1,").arg(QLatin1String(c));
        // The LEFT JOINs keep the station row even when it has no item; the item filter and ORDER
        // BY are appended by the caller.
        s << QStringLiteral("       P.ID_PARAMETRO_BALANCA")
          << QStringLiteral("  FROM ZORVA_PCP.PARAMETRO_BALANCA P")
          << QStringLiteral("  LEFT JOIN ZORVA_PCP.PARAMETRO_BALANCA_ITEM PBI ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA")
          << QStringLiteral("  LEFT JOIN ZORVA_PCP.BALANCA B ON B.ID_BALANCA = PBI.ID_BALANCA")
          << QStringLiteral(" WHERE P.ESTACAO = :NOME_ESTACAO")
          << QStringLiteral("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
        return s;
    }();
    return sql;
}

}  // namespace

TParidadePeriferico ParidadeDoTexto(const QString& texto) {
    const QString t = texto.trimmed().toUpper();
    // A column left blank is not configured: the port stays without parity.
    if (t.isEmpty() || t == u"NENHUM") return ppNenhum;
    if (t == u"PAR") return ppPar;
    // toUpper maps "ímpar" to "ÍMPAR", so the accented literal is compared.
    if (t == QStringLiteral("ÍMPAR")) return ppImpar;
    if (t == u"MARCA") return ppMarca;
    // Any other non-empty text gives space parity.
    return ppEspaco;
}

// Blank or unknown text gives no flow control.
TControleFluxo ControleFluxoDoTexto(const QString& texto) {
    const QString t = texto.trimmed().toUpper();
    if (t == u"HARDWARE") return cfHardware;
    if (t == u"SOFTWARE") return cfSoftware;
    return cfNenhum;
}

// When no row matches, the default-constructed result is returned with Parametrizado false.
TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(int codigoEmpresa, const QString& nomeEstacao, int itemBalanca) {
    TParametrizacaoPeriferico r;
    Query q(&ModuleDatabase());
    QStringList sql = sqlConfiguracao();
    // A nonzero item is selected by its ID; otherwise default items are kept, and NVL(PBI.PADRAO,
    // 1) also keeps a station row that has no item at all. The always-true ":ITEM_BALANCA =
    // :ITEM_BALANCA" keeps the parameter in the text in both branches, so the ParamByName call
    // below has a parameter to set.
    if (itemBalanca != 0)
        sql << QStringLiteral("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA");
    else
        sql << QStringLiteral("   AND NVL(PBI.PADRAO, 1) = 1") << QStringLiteral("   AND :ITEM_BALANCA = :ITEM_BALANCA");
    // Of two default items, always the same one.
    sql << QStringLiteral(" ORDER BY PBI.ID_PARAMETRO_BALANCA_ITEM");
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("NOME_ESTACAO")).SetAsString(nomeEstacao);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsInteger(codigoEmpresa);
    q.ParamByName(QStringLiteral("ITEM_BALANCA")).SetAsInteger(itemBalanca);
    q.Open();
    if (q.IsEmpty()) return r;
    // With several rows, the ORDER BY makes this the one with the lowest item ID.
    q.First();
    // Readers for the current row: i32 and i16 truncate through inteiro and then narrow with
    // static_cast; real turns null into 0.0.
    auto f = [&q](const char* nome) -> const zdb::Field& { return q.FieldByName(QLatin1String(nome)); };
    auto texto = [&f](const char* nome) { return f(nome).AsString(); };
    auto i32 = [&f](const char* nome) { return static_cast<qint32>(inteiro(f(nome))); };
    auto i16 = [&f](const char* nome) { return static_cast<qint16>(inteiro(f(nome))); };
    auto real = [&f](const char* nome) { return f(nome).IsNull() ? 0.0 : f(nome).AsFloat(); };
    auto paridade = [&texto](const char* nome) { return ParidadeDoTexto(texto(nome)); };
    auto fluxo = [&texto](const char* nome) { return ControleFluxoDoTexto(texto(nome)); };

    // Set only when a row was found; both open functions test it to choose between these settings
    // and PORT.INI.
    r.Parametrizado = true;
    r.ArmazenaBuffer = igualUm(f("ARMAZENA_BUFFER"));
    r.Balanca = texto("NOME_MODELO_BALANCA").toUpper();
    r.TipoRotinaBalanca = texto("ROTINA").toUpper();
    r.PortaComunicacao = texto("PORTA").toUpper();
    r.TempoEspera = i32("SLEEP");
    // Stability and zeroed markers keep only their first character.
    r.CaracterEstab = primeiroCaracter(texto("CARACTER_ESTAB"));
    r.CaracterOsc = primeiroCaracter(texto("CARACTER_ZERADA"));
    r.MascaraStringPeso = texto("MASCARA_STRING_PESO");
    r.UtilizaEstabilizacaoBalanca = i32("UTILIZA_ESTABILIZACAO_BALANCA");
    r.UtilizaEstabilizacaoBalancao = i32("UTILIZA_ESTABILIZACAO_BALANCAO");
    r.TamanhoBuffer = i32("TAMANHO_BUFFER");
    r.TamanhoString = i32("TAMANHO_STRING");
    r.NumeroDecimais = i32("NUMERO_DECIMAIS");
    r.CaracterInicio = i32("INICIO_STRING");
    r.CaracterFim = i32("FIM_STRING");
    r.PosicoesInicioPeso = i32("POSICOES_PESO");
    r.PosicoesInicioEstab = i32("POSICOES_ESTAB");
    r.QuantidadeVerificacaoPeso = i32("QUANTIDADE_VERIFICACAO_PESO");
    // Truncated through inteiro before becoming a double: 0.5 in the column gives 0.
    r.VariacaoVerificacaoPeso = static_cast<double>(inteiro(f("VARIACAO_VERIFICACAO_PESO")));
    r.BitsSegundos = i32("BITS_SEGUNDOS");
    r.BitsDados = i32("BITS_DADOS");
    // Read with real so a fraction survives: 1.5 reaches bitsParada and selects one and a half
    // stop bits.
    r.BitsParada = real("BITS_PARADA");
    r.Paridade = paridade("PARIDADE");
    r.ControleFluxo = fluxo("CONTROLE_FLUXO");
    r.IntervaloPeso = i32("INTERVALO_PESO");
    r.PortaComunicacaoLeitor = texto("PORTA_LEITOR").toUpper();
    r.TipoLeitor = texto("TIPO_LEITOR");
    r.StringInicioLeitor = texto("STRING_INICIO_LEITOR");
    r.StringFimLeitor = texto("STRING_FIM_LEITOR");
    r.BitsSegundosLeitor = i32("BITS_SEGUNDOS_LEITOR");
    r.BitsDadosLeitor = i32("BITS_DADOS_LEITOR");
    r.BitsParadaLeitor = real("BITS_PARADA_LEITOR");
    r.ParidadeLeitor = paridade("PARIDADE_LEITOR");
    r.ControleFluxoLeitor = fluxo("CONTROLE_FLUXO_LEITOR");
    r.EnviarFeedBackLeitorSerial = i32("ENVIAR_FEEDBACK_LEITOR_SERIAL");
    r.FormaEnvioPeso = i32("FORMA_ENVIO_PESO");
    // The sequence columns of the item or model fill the weighing indicator position and length.
    r.PosicaoInicioIndicadorPesagem = i32("POSICAO_INICIO_SEQ_PESAGEM");
    r.TamanhoIndicadorPesagem = i32("TAMANHO_SEQ_PESAGEM");
    r.AtivaLeitor2 = i32("ATIVA_LEITOR_2");
    r.PortaComunicacaoLeitor2 = texto("PORTA_LEITOR_2").toUpper();
    r.TipoLeitor2 = texto("TIPO_LEITOR_2");
    r.StringInicioLeitor2 = texto("STRING_INICIO_LEITOR_2");
    r.StringFimLeitor2 = texto("STRING_FIM_LEITOR_2");
    r.BitsSegundosLeitor2 = i32("BITS_SEGUNDOS_LEITOR_2");
    r.BitsDadosLeitor2 = i32("BITS_DADOS_LEITOR_2");
    r.BitsParadaLeitor2 = real("BITS_PARADA_LEITOR_2");
    r.ParidadeLeitor2 = paridade("PARIDADE_LEITOR_2");
    r.ControleFluxoLeitor2 = fluxo("CONTROLE_FLUXO_LEITOR_2");
    r.EnviarFeedBackLeitorSerial2 = i32("ENV_FEEDBACK_LEITOR_SERIAL_2");
    r.PortaComunicacaoLeitorPH = texto("PORTA_LEITOR_PH").toUpper();
    r.TipoLeitorPH = texto("TIPO_LEITOR_PH");
    r.BitsSegundosLeitorPH = i32("BITS_SEGUNDOS_LEITOR_PH");
    r.BitsDadosLeitorPH = i32("BITS_DADOS_LEITOR_PH");
    r.BitsParadaLeitorPH = real("BITS_PARADA_LEITOR_PH");
    r.ParidadeLeitorPH = paridade("PARIDADE_LEITOR_PH");
    r.ControleFluxoLeitorPH = fluxo("CONTROLE_FLUXO_LEITOR_PH");
    r.TerminalPossuiLeitorPH = i32("UTILIZA_LEITOR_PH");
    r.StringInicioLeitorPH = texto("STRING_INICIO_LEITOR_PH");
    r.StringFimLeitorPH = texto("STRING_FIM_LEITOR_PH");
    r.TamanhoMedicaoPH = i32("TAMANHO_MEDICAO_PH");
    r.PosicaoInicioMedicaoPH = i32("POSICAO_INICIO_MEDICAO_PH");
    r.NumeroDecimaisMedicaoPH = i32("NUMERO_DECIMAIS_MEDICAO_PH");
    r.UsaSpoolImpressaoEtiqueta = igualUm(f("USA_SPOOL_IMPRESSAO_ETIQUETA"));
    r.TerminalSemPortaSerial = i32("TERMINAL_SEM_PORTA_SERIAL");
    r.utilizaRFID = i32("UTILIZA_RFID");
    r.EquipClasConfirmacaoAuto = igualUm(f("EQUIP_CLAS_CONFIRMACAO_AUTO"));
    r.EquipClasCarcIniStr = texto("EQUIP_CLAS_CARC_INI_STR");
    r.EquipClasCarcFimStr = texto("EQUIP_CLAS_CARC_FIM_STR");
    r.EquipClasPortaComunicacao = texto("EQUIP_CLAS_PORTA").toUpper();
    r.EquipClasBitsSegundos = i32("EQUIP_CLAS_BITS_SEGUNDOS");
    r.EquipClasBitsDados = i32("EQUIP_CLAS_BITS_DADOS");
    // Truncated through inteiro: a stored 1.5 becomes 1.
    r.EquipClasBitsParada = static_cast<double>(inteiro(f("EQUIP_CLAS_BITS_PARADA")));
    r.EquipClasParidade = paridade("EQUIP_CLAS_PARIDADE");
    r.EquipClasControleFluxo = fluxo("EQUIP_CLAS_CONTROLE_FLUXO");
    r.PosicaoInicialToucinho = i16("EQUIP_CLAS_INICIO_TOUCINHO");
    r.TamanhoToucinho = i16("EQUIP_CLAS_TAMANHO_TOUCINHO");
    r.PosicaoInicialLombo = i16("EQUIP_CLAS_INICIO_LOMBO");
    r.TamanhoLombo = i16("EQUIP_CLAS_TAMANHO_LOMBO");
    r.PosicaoCarneMagra = i16("EQUIP_CLAS_INICIO_PCM");
    r.TamanhoCarneMagra = i16("EQUIP_CLAS_TAMANHO_PCM");
    r.ComandoLeituraPrix = i16("COMANDO_LEITURA_BALANCA");
    // The same PROTOCOLO_CAPTURA_PESO column fills both protocoloBalancaPrix and
    // protocoloCapturaPeso.
    r.protocoloBalancaPrix = i16("PROTOCOLO_CAPTURA_PESO");
    r.trocarProdBalancaZerada = i16("TROCAR_PROD_BALANCA_ZERADA");
    r.protocoloCapturaPeso = i16("PROTOCOLO_CAPTURA_PESO");
    r.portaImpressora1 = texto("PORTA_IMPRESSORA_1");
    r.portaImpressora2 = texto("PORTA_IMPRESSORA_2");
    r.balancaComunicacao = texto("COMUNICACAO");
    r.balancaIP = texto("IP");
    // Truncated, then narrowed to quint16; null gives port 0.
    r.balancaIpPorta = static_cast<quint16>(inteiro(f("IP_PORTA")));
    r.terminalDIF = i16("TERMINAL_DIF");
    r.detectar_porta_serial = i16("DETECTAR_PORTA_SERIAL");
    // Read through real, so a null ID becomes Value(0.0).
    r.id_parametro_balanca_item = Value(real("ID_PARAMETRO_BALANCA_ITEM"));
    r.id_parametro_balanca = Value(real("ID_PARAMETRO_BALANCA"));
    return r;
}

// Item 0 selects the station's default item.
TParametrizacaoPeriferico CarregarParametrizacaoPadrao(int codigoEmpresa, const QString& nomeEstacao) {
    return CarregarParametrizacaoPeriferico(codigoEmpresa, nomeEstacao, 0);
}

bool AbrirDispositivoBalanca(QObject* dispositivo, const TParametrizacaoPeriferico& p) {
    // Closing first makes an open port store its settings and start from a closed state.
    FecharDispositivo(dispositivo);
    if (auto* porta = qobject_cast<TComPort*>(dispositivo)) {
        if (p.Parametrizado) {
            // A baud rate outside this list leaves the port's previous rate in place.
            configurar(porta, p.PortaComunicacao, p.BitsSegundos,
                       {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000},
                       p.BitsDados, p.BitsParada, p.Paridade, p.ControleFluxo);
        } else {
            // Without a configuration the port keeps the settings last used on the station; it is not
            // opened, since no scale is configured to be there.
            porta->CarregarConfiguracao(arquivoPortIni());
        }
        // When not configured, PortaComunicacao is the default empty text, so this always returns
        // false after loading PORT.INI.
        if (p.PortaComunicacao.isEmpty()) return false;
        // The probe opens and closes the port exclusively before the real open; a busy or missing
        // port is reported and not opened.
        if (!PortaComunicacaoDisponivel(p.PortaComunicacao)) {
            AvisosPeriferico::Mostrar(AvisosPeriferico::Tipo::Advertencia,
                                      indisponivel(QStringLiteral("Porta de Comunicação parametrizada"), p.PortaComunicacao));
            return false;
        }
        if (!porta->Abrir()) {
            qCWarning(lcPerifericos) << "scale port" << p.PortaComunicacao << "(" << porta->Caminho()
                                     << ") did not open:" << porta->errorString();
            return false;
        }
        // Clears bytes queued before the open, so the first frame read is fresh.
        porta->LimparBuffers();
        return true;
    }
    if (auto* socket = qobject_cast<QTcpSocket*>(dispositivo)) {
        // abort drops any pending connection at once; the 250 ms pause then blocks the calling
        // thread.
        socket->abort();
        socket->close();
        QThread::msleep(250);
        // The address asked for, for the messages (the socket forgets the port when connecting fails).
        socket->setProperty("zorvaHost", p.balancaIP);
        socket->setProperty("zorvaPorta", p.balancaIpPorta);
        socket->connectToHost(p.balancaIP, p.balancaIpPorta);
        // Connecting goes on in the background; only a request refused at once is reported here.
        if (socket->state() == QAbstractSocket::UnconnectedState)
            AvisosPeriferico::Mostrar(AvisosPeriferico::Tipo::Advertencia,
                                      QStringLiteral("Não foi possível abrir a porta de comunicação \"") + p.balancaIP + u':' +
                                          QString::number(p.balancaIpPorta) + u'\r' + socket->errorString());
        // The TCP branch always returns false, even while connecting; the caller must ask
        // VerificarConexaoRede.
        return false;
    }
    // Any object that is neither a TComPort nor a QTcpSocket only gets this warning.
    AvisosPeriferico::Mostrar(AvisosPeriferico::Tipo::Advertencia,
                              QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
    return false;
}

bool AbrirLeitorSerial(TComPort* porta, TComDataPacket* pacote, const TParametrizacaoPeriferico& p) {
    // A null port returns false before anything is closed or loaded.
    if (!porta) return false;
    FecharDispositivo(porta);
    QString nome = p.PortaComunicacaoLeitor;
    // Unconfigured: the port name comes from the settings loaded from PORT.INI.
    if (!p.Parametrizado) {
        porta->CarregarConfiguracao(arquivoPortIni());
        nome = porta->Porta();
    }
    // A blank name also fails here, through PortaComunicacaoDisponivel's blank check.
    if (!PortaComunicacaoDisponivel(nome)) {
        AvisosPeriferico::Mostrar(AvisosPeriferico::Tipo::Advertencia, indisponivel(QStringLiteral("Leitor Serial parametrizado"), nome));
        return false;
    }
    // The reader accepts a narrower baud list (2400 to 38400); other rates leave the current one.
    if (p.Parametrizado)
        configurar(porta, nome, p.BitsSegundosLeitor, {2400, 4800, 9600, 14400, 19200, 38400}, p.BitsDadosLeitor, p.BitsParadaLeitor,
                   p.ParidadeLeitor, p.ControleFluxoLeitor);
    // The packet splitter is optional; its start and stop markers are set as Latin-1 bytes.
    if (pacote) {
        pacote->SetComPort(porta);
        pacote->StartString = p.StringInicioLeitor.toLatin1();
        pacote->StopString = p.StringFimLeitor.toLatin1();
    }
    if (!porta->Abrir()) {
        qCWarning(lcPerifericos) << "reader port" << nome << "(" << porta->Caminho() << ") did not open:" << porta->errorString();
        return false;
    }
    porta->LimparBuffers();
    return true;
}

void FecharDispositivo(QObject* dispositivo) {
    if (auto* porta = qobject_cast<TComPort*>(dispositivo)) {
        // A closed port returns without writing PORT.INI, so only settings of an open port are
        // stored.
        if (!porta->isOpen()) return;
        // A blank folder means the working folder; a failed write is only logged and the port is
        // still closed.
        if (!GravarConfiguracaoPorta(porta, QString(), QStringLiteral("PORT.INI")))
            qCWarning(lcPerifericos) << "could not store the port settings in" << arquivoPortIni();
        porta->LimparBuffers();
        porta->close();
        return;
    }
    if (auto* socket = qobject_cast<QTcpSocket*>(dispositivo)) {
        // An unconnected socket is left alone; otherwise any connection or attempt is dropped.
        if (socket->state() == QAbstractSocket::UnconnectedState) return;
        socket->abort();
        socket->close();
    }
}

bool GravarConfiguracaoPorta(const TComPort* porta, const QString& diretorio, const QString& arquivo) {
    if (!porta) return false;
    // The folder is trimmed only to test for blank; a non-blank folder is used as given.
    QString pasta = diretorio.trimmed().isEmpty() ? DiretorioTrabalho() : diretorio;
    if (pasta.isEmpty()) return false;
    // Adds the separator when missing: "/tmp/x" and "PORT.INI" give "/tmp/x/PORT.INI".
    if (!pasta.endsWith(u'/')) pasta += u'/';
    return porta->GravarConfiguracao(pasta + arquivo);
}

bool PortaComunicacaoDisponivel(const QString& porta) {
    if (porta.trimmed().isEmpty()) return false;
    // The same exclusive open the station's ports use (lock file and exclusive terminal mode), so a
    // port held by this or another program reads as busy; the probe closes at once.
    QSerialPort teste;
    teste.setPortName(CaminhoDispositivo(porta));
    // A failed open covers a missing port and a busy one alike.
    if (!teste.open(QIODevice::ReadWrite)) return false;
    teste.close();
    return true;
}

bool VerificarConexaoRede(QTcpSocket* socket) {
    if (!socket) return false;
    // Two rounds of waitForConnected(300) plus event pumping: at most about 600 ms of waiting.
    for (int i = 0; i < 2; ++i) {
        if (socket->state() != QAbstractSocket::ConnectedState) socket->waitForConnected(300);
        QCoreApplication::processEvents();
    }
    if (socket->state() == QAbstractSocket::ConnectedState) return true;
    // These properties are set by AbrirDispositivoBalanca; for a socket opened elsewhere the peer
    // name and port are used.
    const QVariant host = socket->property("zorvaHost");
    const QVariant porta = socket->property("zorvaPorta");
    const QString endereco = (host.isValid() ? host.toString() : socket->peerName()) + u':' +
                             QString::number(porta.isValid() ? porta.toUInt() : socket->peerPort());
    AvisosPeriferico::Mostrar(AvisosPeriferico::Tipo::Advertencia,
                              indisponivel(QStringLiteral("Porta de Comunicação parametrizada"), endereco));
    return false;
}

QString LerPortaSerial(TComPort* porta, const QString& nomePorta) {
    if (!porta) return {};
    // The packet splitter bound to the port must not take the probe's bytes.
    const QSignalBlocker bloqueio(porta);
    // The port is closed before its name changes.
    if (porta->isOpen()) porta->close();
    porta->SetPorta(nomePorta);
    if (!porta->Abrir()) return {};
    // Up to 31 waits of 4 ms, about 124 ms in all; the first non-empty read of up to 1024 bytes is
    // returned as Latin-1, and the port stays open under that name.
    for (int i = 0; i < 31; ++i) {
        porta->waitForReadyRead(4);
        const QByteArray lido = porta->read(1024);
        if (!lido.isEmpty()) return QString::fromLatin1(lido);
    }
    return {};
}

void DetectarPortaSerialBalanca(const TParametrizacaoPeriferico& p, TComPort* porta) {
    // Runs only when the item asks for detection (value exactly 1) and a port is given.
    if (p.detectar_porta_serial != 1 || !porta) return;
    // The current port is tried first; if it is transmitting, nothing changes.
    if (!LerPortaSerial(porta, porta->Porta()).isEmpty()) return;
    // COM1 to COM20 are tried in order and the first that transmits wins; it is stored only when
    // it differs from the configured name.
    for (int n = 1; n <= 20; ++n) {
        const QString nome = QStringLiteral("COM%1").arg(n);
        if (LerPortaSerial(porta, nome).isEmpty()) continue;
        if (nome != p.PortaComunicacao) GravarPortaSerialBalanca(p, nome);
        return;
    }
    // No port answered; the port is left set to the last name probed.
    AvisosPeriferico::Mostrar(
        AvisosPeriferico::Tipo::Atencao,
        QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de Trabalho!!"));
}

void GravarPortaSerialBalanca(const TParametrizacaoPeriferico& p, const QString& porta) {
    // A blank name is never stored.
    if (porta.trimmed().isEmpty()) return;
    // Passes the item's ID as a number and the port name to the database routine.
    ModuleDatabase().connection().callRoutine(QStringLiteral("zorva_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca"),
                                              {Value(p.id_parametro_balanca_item.toDouble()), Value(porta)});
}

QString DiretorioTrabalho() {
    // The user's private folder: never a folder of a fixed name that anyone could have planted.
    const QString pasta = ArquivosPrivados::PastaTrabalho();
    // The separator is appended here, so callers concatenate file names directly.
    return pasta.isEmpty() ? QString() : pasta + u'/';
}

namespace AvisosPeriferico {

// Replaces the display; an empty function sends warnings back to the log.
void Definir(Exibidor e) { exibidor() = std::move(e); }

void Mostrar(Tipo tipo, const QString& texto) {
    if (exibidor()) {
        exibidor()(tipo, texto);
        return;
    }
    // noquote logs the text without surrounding quotes.
    qCWarning(lcPerifericos).noquote() << texto;
}

}  // namespace AvisosPeriferico
