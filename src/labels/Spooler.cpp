/*
 * Lists and resolves CUPS destinations and sends bytes as one raw job over the default CUPS
 * connection. EnviarRaw runs four steps in order: find the destination, create the job, start a
 * raw document and write the bytes, then finish the document. The first step that fails is
 * recorded in Resultado with cupsLastError, or with a fallback code when CUPS reports no error.
 */
#include "Spooler.h"

#include <cups/cups.h>

namespace Spooler {

QStringList Impressoras() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList out;
    // Named instances are skipped, so a printer with several instances is listed once, by its base
    // name.
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance) out << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    return out;
}

QString ImpressoraPadrao() {
    cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!d) return {};
    const QString name = QString::fromUtf8(d->name);
    cupsFreeDests(1, d);
    return name;
}

Resultado EnviarRaw(const QString& impressora, const QByteArray& dados, const QString& titulo) {
    Resultado r;
    const QByteArray name = impressora.toUtf8();
    cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!d) {
        r.falha = Etapa::Impressora;
        r.codigo = cupsLastError() ? static_cast<int>(cupsLastError())
                                   : static_cast<int>(IPP_STATUS_ERROR_NOT_FOUND);
        return r;
    }
    // The destination is only looked up to confirm it exists, and it is freed before the job is
    // created.
    cupsFreeDests(1, d);
    const QByteArray title = titulo.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    if (job <= 0) {
        r.falha = Etapa::Adicionar;
        r.codigo = static_cast<int>(cupsLastError());
        return r;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.constData(), static_cast<size_t>(dados.size())) !=
            HTTP_STATUS_CONTINUE) {
        r.falha = Etapa::Transferir;
        r.codigo =
            cupsLastError() ? static_cast<int>(cupsLastError()) : static_cast<int>(IPP_STATUS_ERROR_INTERNAL);
        // After a failed transfer the open document is closed and the job is cancelled.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return r;
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK) {
        r.falha = Etapa::Escalonar;
        r.codigo = static_cast<int>(cupsLastError());
        return r;
    }
    return r;
}

}  // namespace Spooler
