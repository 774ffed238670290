/*
 * Shows the last label printed at this station in a modal dialog, drawn from its ZPL at the dpi it
 * was recorded with. A warning is shown instead when nothing has been printed or the drawing
 * fails. The image is shrunk to fit the screen.
 */
#include "PreviaEstacao.h"

#include "Mensagens.h"
#include "PreviaEtiqueta.h"
#include "UltimaEtiqueta.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

void MostrarUltimaEtiqueta(QWidget* pai) {
    const UltimaEtiquetaImpressa ultima = UltimaEtiqueta();
    if (ultima.zpl.isEmpty()) {
        Mensagens::Aviso(pai, QStringLiteral("Nenhuma etiqueta foi impressa nesta estação ainda!"));
        return;
    }
    PreviaEtiqueta previa(ultima.dpi);
    const QImage imagem = previa.Desenhar(ultima.zpl);
    if (imagem.isNull()) {
        Mensagens::Aviso(pai, QStringLiteral("A última etiqueta impressa não pode ser mostrada!"));
        return;
    }
    QDialog d(pai);
    d.setObjectName(QStringLiteral("F_PreviaEtiqueta"));
    d.setWindowTitle(QStringLiteral("Última etiqueta impressa (%1 dpi)").arg(ultima.dpi));
    // The label as drawn, one pixel a dot, for whoever needs it whole.
    d.setProperty("etiqueta", imagem);
    auto* v = new QVBoxLayout(&d);
    auto* figura = new QLabel(&d);
    figura->setObjectName(QStringLiteral("lblEtiqueta"));
    figura->setAlignment(Qt::AlignCenter);
    figura->setStyleSheet(QStringLiteral("background: white; border: 1px solid gray;"));
    // Shown whole within most of the screen.
    QSize cabe(800, 600);
    // The parent's screen is used, else the primary screen; with neither, 800x600 stays. 80% of
    // 1920x1040 available gives 1536x832.
    if (const QScreen* tela = pai && pai->screen() ? pai->screen() : QGuiApplication::primaryScreen())
        cabe = tela->availableSize() * 8 / 10;
    QPixmap pixmap = QPixmap::fromImage(imagem);
    // The label is only ever shrunk, never enlarged. KeepAspectRatio turns a 1600x800 label into
    // 1536x768 for a 1536x832 limit.
    if (pixmap.width() > cabe.width() || pixmap.height() > cabe.height())
        pixmap = pixmap.scaled(cabe, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    figura->setPixmap(pixmap);
    v->addWidget(figura, 1);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, &d);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(botoes);
    d.exec();
}
