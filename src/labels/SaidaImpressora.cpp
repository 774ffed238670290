#include "SaidaImpressora.h"

#include "Dispositivos.h"
#include "RawTcp.h"
#include "Spooler.h"

#include <cups/ipp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

const QByteArray kFimLinha("\r\n");
const QString kDocumento = QStringLiteral("Spooler Document Name");

enum class Via { Generic, Padrao, Tcp, Arquivo };

Via viaDaPorta(const QString& porta, bool arquivoRenderizado, RawTcp::Endereco* endereco) {
    if (porta.compare(QStringLiteral("GENERIC"), Qt::CaseInsensitive) == 0) return Via::Generic;
    if (porta == u"TSPRN" || (arquivoRenderizado && porta == u"PRN")) return Via::Padrao;
    if (RawTcp::Interpreta(porta, *endereco)) return Via::Tcp;
    return Via::Arquivo;
}

QString abrirConexao(const QString& porta) {
    return QStringLiteral("Problemas ao abrir conexão com a porta ") + porta + QStringLiteral(" da impressora !");
}

}  // namespace

void ImprimirSpoolerRaw(const QString& nomeImpressora, const QByteArray& dados) {
    QString alvo;
    const QString fragmento = nomeImpressora.toUpper();
    for (const QString& p : Spooler::Impressoras()) {
        if (p.toUpper().contains(fragmento)) {
            alvo = p;
            break;
        }
    }
    if (alvo.isEmpty()) alvo = Spooler::ImpressoraPadrao();
    if (alvo.isEmpty()) return;
    Spooler::EnviarRaw(alvo, dados, kDocumento);
}

void EnviarParaPorta(const QString& dados, const QString& porta) {
    if (dados.trimmed().isEmpty()) return;
    const QByteArray bytes = dados.toUtf8();
    RawTcp::Endereco endereco;
    switch (viaDaPorta(porta, false, &endereco)) {
        case Via::Generic:
            ImprimirSpoolerRaw(QStringLiteral("Generic"), bytes);
            return;
        case Via::Padrao: {
            const QString padrao = Spooler::ImpressoraPadrao();
            if (padrao.isEmpty() || Spooler::EnviarRaw(padrao, bytes + kFimLinha, kDocumento).falha != Spooler::Etapa::Nenhuma)
                throw FalhaImpressao(abrirConexao(porta));
            return;
        }
        case Via::Tcp:
            if (RawTcp::Envia(endereco, bytes + kFimLinha) != RawTcp::Falha::Nenhuma) throw FalhaImpressao(abrirConexao(porta));
            return;
        case Via::Arquivo: {
            QFile f(CaminhoDispositivo(porta));
            if (porta.trimmed().isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                f.write(bytes + kFimLinha) != bytes.size() + kFimLinha.size() || !f.flush()) {
                throw FalhaImpressao(abrirConexao(porta));
            }
            f.close();
            if (f.error() != QFileDevice::NoError) throw FalhaImpressao(abrirConexao(porta));
            return;
        }
    }
}

bool EnviarArquivoPorta(const QString& arquivo, const QString& porta, ExibidorMensagens& exibidor) {
    bool disparaSomErro = false;
    auto mostra = [&](const QString& texto) {
        exibidor.MostrarMensagem(texto, 20, true);
        disparaSomErro = true;
    };
    if (!QFile::exists(arquivo)) return true;

    QFile in(arquivo);
    if (!in.open(QIODevice::ReadOnly)) {
        mostra(QStringLiteral("Problemas ao acessar o arquivo de impressão \"") + arquivo + QStringLiteral("\"!"));
        return disparaSomErro;
    }
    QByteArray texto;
    while (!in.atEnd()) {
        QByteArray linha = in.readLine();
        if (linha.isEmpty() && in.error() != QFileDevice::NoError) {
            mostra(QStringLiteral("Problemas ao ler o arquivo de impressão \"") + arquivo + QStringLiteral("\"!"));
            return disparaSomErro;
        }
        while (linha.endsWith('\n') || linha.endsWith('\r')) linha.chop(1);
        texto += linha;
    }
    in.close();
    if (texto.isEmpty()) return disparaSomErro;

    RawTcp::Endereco endereco;
    switch (viaDaPorta(porta, true, &endereco)) {
        case Via::Generic:
            ImprimirSpoolerRaw(porta, texto);
            break;
        case Via::Padrao: {
            const QString padrao = Spooler::ImpressoraPadrao();
            if (padrao.isEmpty()) {
                mostra(QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !"));
                break;
            }
            switch (Spooler::EnviarRaw(padrao, texto + kFimLinha, kDocumento).falha) {
                case Spooler::Etapa::Nenhuma:
                    break;
                case Spooler::Etapa::Impressora:
                case Spooler::Etapa::Adicionar:
                    mostra(QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !"));
                    break;
                case Spooler::Etapa::Transferir:
                    mostra(QStringLiteral("Problemas ao enviar dados para a impressora !"));
                    break;
                case Spooler::Etapa::Escalonar:
                    mostra(QStringLiteral("Problemas ao fechar a conexão com a impressora !"));
                    break;
            }
            break;
        }
        case Via::Tcp:
            switch (RawTcp::Envia(endereco, texto + kFimLinha)) {
                case RawTcp::Falha::Nenhuma:
                    break;
                case RawTcp::Falha::Nome:
                    mostra(abrirConexao(porta));
                    break;
                case RawTcp::Falha::Conexao:
                    mostra(QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !"));
                    break;
                case RawTcp::Falha::Escrita:
                    mostra(QStringLiteral("Problemas ao enviar dados para a impressora !"));
                    break;
                case RawTcp::Falha::Fechamento:
                    mostra(QStringLiteral("Problemas ao fechar a conexão com a impressora !"));
                    break;
            }
            break;
        case Via::Arquivo: {
            if (porta.trimmed().isEmpty()) {
                mostra(abrirConexao(porta));
                break;
            }
            QFile out(CaminhoDispositivo(porta));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                mostra(QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !"));
                break;
            }
            if (out.write(texto + kFimLinha) != texto.size() + kFimLinha.size())
                mostra(QStringLiteral("Problemas ao enviar dados para a impressora !"));
            out.close();
            if (out.error() != QFileDevice::NoError && !disparaSomErro)
                mostra(QStringLiteral("Problemas ao fechar a conexão com a impressora !"));
            break;
        }
    }
    return disparaSomErro;
}

quint32 EnviarArquivoSpooler(const QString& arquivo, const QString& impressora, ExibidorMensagens& exibidor) {
    const QString nome = impressora.isEmpty() ? Spooler::ImpressoraPadrao() : impressora;
    auto codigo = [](int c) { return QStringLiteral("\r\rCódigo Técnico do Erro => ") + QString::number(c); };
    QByteArray dados;
    QFile in(arquivo);
    const bool legivel = in.open(QIODevice::ReadOnly);
    if (legivel) dados = in.readAll();
    Spooler::Resultado r;
    if (nome.isEmpty()) {
        r.falha = Spooler::Etapa::Impressora;
        r.codigo = static_cast<int>(IPP_STATUS_ERROR_NOT_FOUND);
    } else if (!legivel) {
        // Without the file there is nothing to copy into the job.
        r.falha = Spooler::Etapa::Transferir;
        r.codigo = static_cast<int>(in.error());
    } else {
        r = Spooler::EnviarRaw(nome, dados, QFileInfo(arquivo).fileName());
    }
    switch (r.falha) {
        case Spooler::Etapa::Nenhuma:
            return 0;
        case Spooler::Etapa::Impressora:
            exibidor.MostrarMensagem(
                QStringLiteral("Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou use "
                               "impressão diretamente para porta da Impressora selecionando por exemplo a porta \"LPT1\"!"),
                9, true);
            break;
        case Spooler::Etapa::Adicionar:
            exibidor.MostrarMensagem(QStringLiteral("Problemas ao adicionar a impressão na fila de Impressão!") + codigo(r.codigo),
                                     9, true);
            break;
        case Spooler::Etapa::Transferir:
            exibidor.MostrarMensagem(
                QStringLiteral("Problemas ao transferir dados da impressão para fila de Impressão!") + codigo(r.codigo), 9, true);
            break;
        case Spooler::Etapa::Escalonar:
            exibidor.MostrarMensagem(QStringLiteral("Problemas ao escalonar impressão na fila de Impressão!") + codigo(r.codigo),
                                     9, true);
            break;
    }
    return static_cast<quint32>(r.codigo ? r.codigo : 1);
}

QString LePortaImpressaoIni() {
    QFile f(QDir::current().filePath(QStringLiteral("PORT.INI")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QTextStream s(&f);
    return s.readLine().mid(7).trimmed();
}

bool GravaPortaImpressaoIni(const QString& porta) {
    const QString caminho = QDir::current().filePath(QStringLiteral("PORT.INI"));
    QFile::remove(caminho);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray linha = (QStringLiteral("[PORTA] ") + porta).toUtf8();
    return f.write(linha) == linha.size();
}
