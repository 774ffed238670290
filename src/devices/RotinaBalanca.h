#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Turns the text frames a scale sends into a weight and a stability flag. It keeps the previous reading, so
// a bad or incomplete frame leaves the last good weight in place, and counts repeated equal readings to
// decide stability when the scale does not say it. Nothing is ever raised to the caller.
class TBalanca final {
public:
    TBalanca() = default;

    // Configuration.
    qint16 PosicaoCaracterEstabilizacao = 0;
    QString CaracterPesoEstavel;
    qint16 PosicaoInicioPeso = 0;
    qint16 TamanhoPeso = 0;
    qint16 CasasDecimaisPeso = 0;
    qint16 UtilizaEstabilizacaoBalanca = 0;
    qint16 QuantidadeVerificacoesPeso = 0;
    bool UtilizaProtocoloPrt1 = false;
    qint16 ProtocoloCapturaPeso = 0;  // 0 conventional, 1 PRT1, 2 Tru-Test
    qint32 CaracterInicioString = 0;
    qint16 TamanhoBuffer = 0;
    qint16 FormaEnvioPeso = 0;
    qint16 PosicaoInicioIndicadorPesagem = 0;
    qint16 TamanhoIndicadorPesagem = 0;
    QDateTime UltimaLeituraBalanca;

    // Results.
    double Peso = 0;
    bool PesoEstavel = false;
    bool StringProcessada = false;
    qint32 QuantidadeVezesPesoVerificado = 0;
    qint32 QuantidadeChecagemPeso = 0;
    double vSeqPesagemAnterior = 0;

    // One received frame.
    void processarString(const QString& stringBalanca);
    // Appends a received chunk to the stream buffer and returns the next complete frame (without its start
    // character), or empty text.
    QString geraStringLeitura(const QString& chunk);
    // Appends a received chunk and returns every complete frame now in the stream buffer, oldest first: a
    // burst of frames is read whole, not one frame per chunk.
    QStringList geraStringsLeitura(const QString& chunk);
    // Whether a frame carries a weight this processor reads: long enough when the frame length is fixed,
    // and a weight field that reads as a number (frames of the sequence and Tru-Test formats are left to
    // processarString).
    bool QuadroLegivel(const QString& s) const;
    // Drops what is waiting in the stream buffer (a connection made, lost or changed).
    void LimpaFluxo() { FStringSerial.clear(); }
    // Forgets every reading: the previous weight, stability, the repeat counts and the stream buffer. The
    // next reading is counted as the first (another scale, or one that was silent).
    void EsqueceLeituras();

    double PesoAnterior() const { return FPesoAnterior; }
    const QString& BufferSerial() const { return FStringSerial; }

private:
    void mantemAnterior();
    bool caracterEstavel(const QString& s) const;
    double fatorDecimais() const;
    std::optional<double> pesoDoCampo(const QString& s) const;
    double extrairPeso(const QString& s);
    QString proximoQuadro();
    double extrairSequenciaPesagem(const QString& s);
    double extrairPesoTruTest(const QString& s);

    double FPesoAnterior = 0;
    bool FPesoEstavelAnterior = false;
    double FPesoAnteriorChecagem = 0;
    QString FStringSerial;
};

// The characters "0" to "9" of a text, in order.
QString SomenteDigitos(const QString& texto);
