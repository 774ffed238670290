#pragma once

#include <QCheckBox>
#include <QWidget>

// A round lamp: lit in its colour, dark grey when off (the confirm lamp, device status).
class Lampada final : public QWidget {
    Q_OBJECT
public:
    explicit Lampada(QColor cor, QWidget* parent = nullptr);
    bool Ligada() const { return ligada_; }
    void Ligar(bool ligada);
    void DefinirCor(QColor cor);
    QColor Cor() const { return cor_; }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor cor_;
    bool ligada_ = false;
};

// An on/off switch (weighing on the weight file, b_Liga): a check box drawn as a switch with its state
// written beside it.
class Interruptor final : public QCheckBox {
    Q_OBJECT
public:
    explicit Interruptor(const QString& texto, QWidget* parent = nullptr);
};
