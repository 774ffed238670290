/*
 * Paints the station's round lamp and styles its switch. A lamp repaints only when its lit state
 * or colour changes, and draws a circle centred in the widget, dark grey while off. The switch is
 * a check box whose indicator a style sheet draws as a grey or green pill.
 */
#include "Indicadores.h"

#include <QPainter>

Lampada::Lampada(QColor cor, QWidget* parent) : QWidget(parent), cor_(cor) {
    setMinimumSize(20, 20);
}

void Lampada::Ligar(bool ligada) {
    if (ligada_ == ligada) return;
    ligada_ = ligada;
    update();
}

void Lampada::DefinirCor(QColor cor) {
    cor_ = cor;
    update();
}

void Lampada::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle's diameter is the smaller side less 4, so a 28 by 28 lamp gets a 24-pixel circle,
    // 2 pixels in from each edge.
    const int d = qMin(width(), height()) - 4;
    const QRect r((width() - d) / 2, (height() - d) / 2, d, d);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(ligada_ ? cor_ : QColor(70, 70, 70));
    p.drawEllipse(r);
}

Interruptor::Interruptor(const QString& texto, QWidget* parent) : QCheckBox(texto, parent) {
    setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: 44px; height: 22px; }"
                       "QCheckBox::indicator:unchecked { background: #9e9e9e; border-radius: 11px; }"
                       "QCheckBox::indicator:checked { background: #2e7d32; border-radius: 11px; }"));
}
